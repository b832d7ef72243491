/*
 * Tests conversions between TDateTime and UTC QDateTime. A TDateTime is a double counting days
 * from day zero, with the time of day as a fraction. For negative values the fraction still counts
 * forward from the whole day, so -1.25 is a quarter day into day -1. A seeded random sweep checks
 * exact milliseconds over days -693593 to 2958465; values outside that range, NaN and infinities
 * give an invalid QDateTime and empty text. The text forms and the parser are checked against
 * fixed rows, against Qt's formatter and against each other.
 */
#include "common/ole_date.h"

#include "common/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Builds a UTC QDateTime, the time spec that DateTimeToQDateTime is expected to return.
QDateTime wall(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

struct KnownCase {
    TDateTime value;
    QDateTime when;
    const char* label;
};

// Each row is checked in both directions. The last row adds 86399999/86400000 of a day, the final
// millisecond before the next midnight, to the last supported day.
const KnownCase kKnown[] = {
    {0.0, wall(1899, 12, 30), "day zero"},
    {1.0, wall(1899, 12, 31), "day one"},
    {2.0, wall(1900, 1, 1), "1900 (no false leap day before it)"},
    {61.0, wall(1900, 3, 1), "1900 is not a leap year"},
    {36526.0, wall(2000, 1, 1), "2000"},
    {36526.5, wall(2000, 1, 1, 12), "noon"},
    {45658.75, wall(2025, 1, 1, 18), "evening"},
    {-1.0, wall(1899, 12, 29), "negative whole day"},
    {-1.25, wall(1899, 12, 29, 6), "negative: fraction counts forward"},
    {-2.75, wall(1899, 12, 28, 18), "negative: three quarters"},
    {-693593.0, wall(1, 1, 1), "first day of year 1"},
    {2958465.0 + 86399999.0 / kMsPerDay, wall(9999, 12, 31, 23, 59, 59, 999), "last millisecond"},
};

TEST(OleDate, KnownValuesBothWays) {
    for (const KnownCase& c : kKnown) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DateTimeToQDateTime(c.value), c.when);
        EXPECT_EQ(DateTimeToQDateTime(c.value).timeSpec(), Qt::UTC);
        // The reverse conversion must give the double back within EXPECT_DOUBLE_EQ's tolerance.
        EXPECT_DOUBLE_EQ(QDateTimeToDateTime(c.when), c.value);
    }
}

TEST(OleDate, MinusHalfIsNoonOfDayZero) {
    // The whole part of -0.5 is day zero; its fraction is still forward.
    EXPECT_EQ(DateTimeToQDateTime(-0.5), wall(1899, 12, 30, 12));
}

TEST(OleDate, ExactToTheMillisecondOverTheWholeRange) {
    std::mt19937_64 rng(20260101);
    std::uniform_int_distribution<qint64> dayDist(-693593, 2958465);
    std::uniform_int_distribution<qint64> msDist(0, kMsPerDay - 1);
    const QDate epoch(1899, 12, 30);
    for (int i = 0; i < 20000; ++i) {
        qint64 days = dayDist(rng);
        qint64 ms = msDist(rng);
        // The first four draws are replaced with edge days: -1, 0, 1 and the first supported day.
        if (i < 4) days = std::array<qint64, 4>{-1, 0, 1, -693593}[size_t(i)];
        // Every seventh draw uses the first or the last millisecond of the day, the values most
        // likely to round across midnight.
        if (i % 7 == 0) ms = (i % 2) ? kMsPerDay - 1 : 1;
        const QDateTime when(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
        const TDateTime v = QDateTimeToDateTime(when);
        ASSERT_EQ(DateTimeToQDateTime(v), when) << "days " << days << " ms " << ms;
        // The stored encoding: whole days, time of day as a forward fraction.
        const double frac = double(ms) / kMsPerDay;
        // For negative days the fraction is subtracted: day -2 at 6:00 is stored as -2.25, and day
        // 3 at 6:00 as 3.25.
        ASSERT_NEAR(v, days >= 0 ? days + frac : days - frac, 1e-9) << "days " << days << " ms " << ms;
    }
}

TEST(OleDate, RoundingToTheNextMidnightMovesForward) {
    // A fraction a hair below one day is the next midnight once rounded to
    // the millisecond, on either side of day zero.
    const KnownCase cases[] = {
        {1.9999999999, wall(1900, 1, 1), "positive"},
        {36526.99999999999, wall(2000, 1, 2), "positive, large"},
        {-0.9999999999, wall(1899, 12, 31), "minus zero whole part"},
        {-1.9999999999, wall(1899, 12, 30), "negative"},
        {-3.9999999999, wall(1899, 12, 28), "negative, further back"},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DateTimeToQDateTime(c.value), c.when);
    }
}

TEST(OleDate, OutOfRangeValuesAreInvalid) {
    struct Case {
        TDateTime value;
        const char* label;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {2958466.0, "year 10000"},
        {-693594.0, "year 0"},
        {1e300, "huge"},
        {-1e300, "huge negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All four conversions must reject the value rather than clamp it.
        EXPECT_FALSE(DateTimeToQDateTime(c.value).isValid());
        EXPECT_EQ(DateToStr(c.value), QString());
        EXPECT_EQ(DateTimeToStr(c.value), QString());
        EXPECT_EQ(DateTimeToIsoText(c.value), QString());
    }
}

TEST(OleDate, ZonedInputIsTakenAsWallTime) {
    const QDateTime plus3(QDate(2000, 1, 1), QTime(12, 0), QTimeZone(3 * 3600));
    const QDateTime local(QDate(2000, 1, 1), QTime(12, 0), Qt::LocalTime);
    // Only the clock reading is kept: 12:00 at UTC+3 and 12:00 local time both give 36526.5, with
    // no shift to UTC.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(plus3), 36526.5);
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(local), 36526.5);
}

TEST(OleDate, DateToDateTime) {
    EXPECT_DOUBLE_EQ(DateToDateTime(QDate(2000, 1, 1)), 36526.0);
    EXPECT_DOUBLE_EQ(DateToDateTime(QDate(1899, 12, 29)), -1.0);
    // An invalid QDate gives 0, day zero.
    EXPECT_DOUBLE_EQ(DateToDateTime(QDate()), 0.0);
}

TEST(OleDate, TextForms) {
    struct Case {
        TDateTime value;
        const char16_t* date;
        const char16_t* dateTime;
        const char16_t* dateTimeAlways;
        const char16_t* iso;
        const char* label;
    };
    // DateTimeToStr leaves out a midnight time unless its second argument is true. Hours have no
    // leading zero, and milliseconds are never shown, so 500 ms after midnight prints the time as
    // 0:00:00.
    const Case cases[] = {
        {36526.0, u"01.01.2000", u"01.01.2000", u"01.01.2000 0:00:00", u"2000-01-01T00:00:00.000",
         "midnight leaves the time out"},
        {36526.75, u"01.01.2000", u"01.01.2000 18:00:00", u"01.01.2000 18:00:00",
         u"2000-01-01T18:00:00.000", "evening"},
        {QDateTimeToDateTime(wall(2026, 3, 9, 9, 5, 7)), u"09.03.2026", u"09.03.2026 9:05:07",
         u"09.03.2026 9:05:07", u"2026-03-09T09:05:07.000", "one-digit hour"},
        {QDateTimeToDateTime(wall(2026, 3, 9, 0, 0, 0, 500)), u"09.03.2026", u"09.03.2026 0:00:00",
         u"09.03.2026 0:00:00", u"2026-03-09T00:00:00.500", "half a second after midnight"},
        {-1.25, u"29.12.1899", u"29.12.1899 6:00:00", u"29.12.1899 6:00:00",
         u"1899-12-29T06:00:00.000", "before day zero"},
        {-693593.0, u"01.01.0001", u"01.01.0001", u"01.01.0001 0:00:00", u"0001-01-01T00:00:00.000",
         "year one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DateToStr(c.value), QString::fromUtf16(c.date));
        EXPECT_EQ(DateTimeToStr(c.value), QString::fromUtf16(c.dateTime));
        EXPECT_EQ(DateTimeToStr(c.value, true), QString::fromUtf16(c.dateTimeAlways));
        EXPECT_EQ(DateTimeToIsoText(c.value), QString::fromUtf16(c.iso));
    }
}

// The text form against Qt's own formatter, over the whole range and at
// random times of day (hours below and above ten, odd minutes and seconds).
TEST(OleDate, TextFormAsQtFormatsIt) {
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> day(-693593.0, 2958465.0);
    std::uniform_int_distribution<int> second(0, 86399);
    for (int i = 0; i < 20000; ++i) {
        const double whole = std::floor(day(rng));
        // Every fourth value is a whole day, to hit the midnight case; the others add a whole
        // number of seconds.
        const TDateTime v = whole + (i % 4 == 0 ? 0.0 : double(second(rng)) / 86400.0);
        const QDateTime dt = DateTimeToQDateTime(v);
        ASSERT_TRUE(dt.isValid()) << v;
        const QString date = dt.date().toString(u"dd.MM.yyyy");
        const QString time = dt.time().toString(u"H:mm:ss");
        ASSERT_EQ(DateTimeToStr(v, true), date + u' ' + time) << v;
        // The short form drops the time only when it is exactly midnight to the millisecond.
        ASSERT_EQ(DateTimeToStr(v), dt.time().msecsSinceStartOfDay() == 0 ? date : date + u' ' + time) << v;
    }
}

TEST(TryStrToDateTime, AcceptedForms) {
    struct Case {
        const char16_t* text;
        QDateTime expected;
        const char* label;
    };
    // With 2026 as the reference year, a one- or two-digit year falls in 1976 to 2075: 76 gives
    // 1976 and 75 gives 2075. Three or more digits are taken as written.
    const Case cases[] = {
        {u"01.01.2000", wall(2000, 1, 1), "date only"},
        {u"1.1.2000", wall(2000, 1, 1), "one-digit day and month"},
        {u"31.12.1999 23:59", wall(1999, 12, 31, 23, 59), "hours and minutes"},
        {u"31.12.1999 7:05:09", wall(1999, 12, 31, 7, 5, 9), "with seconds"},
        {u"29.02.2024", wall(2024, 2, 29), "leap day"},
        {u"29.12.1899 6:00:00", wall(1899, 12, 29, 6), "before day zero"},
        {u"1.2.35", wall(2035, 2, 1), "two-digit year, near future"},
        {u"1.2.99", wall(1999, 2, 1), "two-digit year, recent past"},
        {u"1.2.76", wall(1976, 2, 1), "window starts fifty years back"},
        {u"1.2.75", wall(2075, 2, 1), "window ends fifty years ahead"},
        {u"1.2.5", wall(2005, 2, 1), "one-digit year"},
        {u"1.2.00", wall(2000, 2, 1), "year 00"},
        {u"1.2.100", wall(100, 2, 1), "three-digit year is literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // v starts at a value no case produces, so a parse that returned true without writing v
        // would be caught.
        TDateTime v = -12345;
        ASSERT_TRUE(TryStrToDateTime(QString::fromUtf16(c.text), v, 2026));
        EXPECT_EQ(DateTimeToQDateTime(v), c.expected);
        // StrToDateTimeDef must agree with the Try form whenever parsing succeeds, ignoring its -7
        // default.
        EXPECT_DOUBLE_EQ(StrToDateTimeDef(QString::fromUtf16(c.text), -7, 2026), v);
    }
}

TEST(TryStrToDateTime, RejectedForms) {
    // Impossible dates, out-of-range fields, other separators and field orders, an hour with no
    // minutes, trailing text, a missing year, year zero, a five-digit year and a fourth time field
    // are all rejected.
    const char16_t* bad[] = {
        u"",          u"abc",         u"31.02.2000",       u"01.13.2000",       u"0.1.2000",
        u"01/01/2000", u"2000-01-01", u"01.01.2000 24:00", u"01.01.2000 10:60", u"01.01.2000 10:00:60",
        u"01.01.2000 10", u"01.01.2000x", u"01.01", u"01.01.0000", u"01.01.12345", u"1.1.2000 1:2:3:4",
    };
    for (const char16_t* t : bad) {
        const QString text = QString::fromUtf16(t);
        SCOPED_TRACE(text.toStdString());
        TDateTime v = 42;
        EXPECT_FALSE(TryStrToDateTime(text, v, 2026));
        // On every rejected form StrToDateTimeDef returns its default.
        EXPECT_DOUBLE_EQ(StrToDateTimeDef(text, -7, 2026), -7);
    }
}

TEST(TryStrToDateTime, ReadsBackWhatDateTimeToStrWrites) {
    const TDateTime values[] = {
        0, 36526, 36526.75, -1.25, -693593,
        QDateTimeToDateTime(wall(2026, 3, 9, 9, 5, 7)), QDateTimeToDateTime(wall(9999, 12, 31, 23, 59, 59)),
    };
    for (TDateTime v : values) {
        SCOPED_TRACE(v);
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(v), back, 2026)) << DateTimeToStr(v).toStdString();
        // The two are compared as QDateTimes, so a midnight value, written without its time, must
        // still parse to the same moment.
        EXPECT_EQ(DateTimeToQDateTime(back), DateTimeToQDateTime(v));
    }
}

TEST(TryStrToDateTime, ZeroMeansThisYearForTheWindow) {
    // The window's last year is this year + 49, the year after it falls a
    // century back. The year is read before and after the calls; a run that
    // crosses New Year's midnight tries again.
    auto parsedYear = [](int year) {
        TDateTime v = 0;
        // The year is written as two zero-padded digits. The reference year is left out, so the
        // parser's default, which the test expects to be the current year, picks the century.
        EXPECT_TRUE(TryStrToDateTime(u"1.1.%1"_s.arg(year % 100, 2, 10, QLatin1Char('0')), v));
        return DateTimeToQDateTime(v).date().year();
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int year = QDate::currentDate().year();
        const int last = parsedYear(year + 49);
        const int past = parsedYear(year + 50);
        const int same = parsedYear(year);
        // If New Year passed during the three calls, they may have used different years, so this
        // attempt is thrown away.
        if (QDate::currentDate().year() != year) continue;
        EXPECT_EQ(last, year + 49);
        EXPECT_EQ(past, year - 50);
        EXPECT_EQ(same, year);
        return;
    }
    FAIL() << "the year kept changing";
}

}  // namespace
