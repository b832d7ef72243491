/*
 * Converts TDateTime day counts, counted from 1899-12-30 with the time of day as the fraction, to
 * and from UTC QDateTime, and formats and parses dd.MM.yyyy text with an optional time. Every
 * formatter goes through DateTimeToQDateTime, which gives an invalid QDateTime, and so an empty
 * string, for non-finite, huge or out-of-range values. Before the epoch the sign applies to the
 * day count only: -1.25 is 1899-12-29 06:00, and converting back gives -1.25 again.
 */
#include "common/ole_date.h"

#include <QRegularExpression>

#include <cmath>

namespace velmar {

namespace {

constexpr qint64 kMsPerDay = 86400000;

QDate epoch() { return QDate(1899, 12, 30); }

}  // namespace

QDateTime DateTimeToQDateTime(TDateTime value) {
    // NaN, infinities and values beyond ±3.0e6 days (about 8200 years) are refused before any
    // integer conversion.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return {};
    double whole = std::trunc(value);
    // Milliseconds are rounded from the fraction's absolute value: a fraction of 0.5 gives
    // 43200000, which is noon.
    qint64 ms = std::llround(std::fabs(value - whole) * double(kMsPerDay));
    qint64 days = qint64(whole);
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        days += 1;  // the fraction counts forward from the day's midnight, also before 1899
    }
    const QDate date = epoch().addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

TDateTime QDateTimeToDateTime(const QDateTime& dt) {
    // An invalid QDateTime maps to 0, the epoch itself.
    if (!dt.isValid()) return 0;
    const qint64 days = epoch().daysTo(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Mirrors the reader: before the epoch the fraction is subtracted, so 1899-12-29 06:00 becomes
    // -1 - 0.25 = -1.25.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

TDateTime DateToDateTime(QDate date) {
    return date.isValid() ? double(epoch().daysTo(date)) : 0.0;
}

QString DateTimeToIsoText(TDateTime value) {
    const QDateTime dt = DateTimeToQDateTime(value);
    if (!dt.isValid()) return {};
    return dt.date().toString(u"yyyy-MM-dd") + u'T' + dt.time().toString(u"HH:mm:ss.zzz");
}

QString DateToStr(TDateTime value) {
    const QDateTime dt = DateTimeToQDateTime(value);
    return dt.isValid() ? dt.date().toString(u"dd.MM.yyyy") : QString();
}

QString DateTimeToStr(TDateTime value, bool alwaysTime) {
    const QDateTime dt = DateTimeToQDateTime(value);
    if (!dt.isValid()) return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    // A time of exactly midnight is left out unless alwaysTime is set.
    const bool withTime = alwaysTime || t.msecsSinceStartOfDay() != 0;
    if (d.year() < 1 || d.year() > 9999) {
        QString s = d.toString(u"dd.MM.yyyy");
        if (withTime) s += u' ' + t.toString(u"H:mm:ss");
        return s;
    }
    // "dd.MM.yyyy H:mm:ss" put together by hand: a bookmark file writes one
    // per bookmark, and the formatter parses its pattern on every call.
    char16_t buf[19];
    // 19 characters cover the longest case: 10 for the date, a blank and 8 for a two-digit hour
    // with minutes and seconds.
    qsizetype n = 0;
    auto two = [&](int v) {
        buf[n++] = char16_t(u'0' + v / 10);
        buf[n++] = char16_t(u'0' + v % 10);
    };
    two(d.day());
    buf[n++] = u'.';
    two(d.month());
    buf[n++] = u'.';
    two(d.year() / 100);
    two(d.year() % 100);
    if (withTime) {
        buf[n++] = u' ';
        // The hour has no leading zero: 9:05:00 but 14:05:00.
        if (t.hour() >= 10) buf[n++] = char16_t(u'0' + t.hour() / 10);
        buf[n++] = char16_t(u'0' + t.hour() % 10);
        buf[n++] = u':';
        two(t.minute());
        buf[n++] = u':';
        two(t.second());
    }
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

QString DateTimeToStrExact(TDateTime value) {
    const QDateTime dt = DateTimeToQDateTime(value);
    if (!dt.isValid()) return {};
    QString s = DateTimeToStr(value);
    const QTime t = dt.time();
    // Milliseconds are added only when nonzero, padded to three digits: 5 ms gives '.005'.
    if (t.msec() != 0) s += u'.' + QString::number(t.msec()).rightJustified(3, u'0');
    return s;
}

// Accepts d.M.y with an optional H:m[:s[.ms]] part and surrounding blanks; fraction digits are
// padded on the right, so '.5' means 500 ms.
bool TryStrToDateTime(const QString& text, TDateTime& out, int currentYear) {
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;

    int year = m.capturedView(3).toInt();
    // Years of one or two digits fall in the 100 years that start 50 years before currentYear: for
    // 2024 that is 1974..2073, so '73' gives 2073 and '74' gives 1974. A three-digit year such as
    // '024' is taken as written.
    if (m.capturedView(3).size() <= 2) {
        if (currentYear == 0) currentYear = QDate::currentDate().year();
        const int windowStart = currentYear - 50;
        year += windowStart / 100 * 100;
        if (year < windowStart) year += 100;
    }
    // QDate checks the day against the month, so 31.04.2024 is refused.
    const QDate date(year, m.capturedView(2).toInt(), m.capturedView(1).toInt());
    if (!date.isValid()) return false;

    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        if (m.hasCaptured(7)) ms = m.captured(7).leftJustified(3, u'0').toInt();
        time = QTime(m.capturedView(4).toInt(), m.capturedView(5).toInt(),
                     m.hasCaptured(6) ? m.capturedView(6).toInt() : 0, ms);
        if (!time.isValid()) return false;
    }
    // Built as UTC so no time-zone shift enters the day count.
    out = QDateTimeToDateTime(QDateTime(date, time, Qt::UTC));
    return true;
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime def, int currentYear) {
    TDateTime v = 0;
    return TryStrToDateTime(text, v, currentYear) ? v : def;
}

}  // namespace velmar
