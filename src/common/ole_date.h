#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmar {

// A date-time as the stored files keep it, the OLE Automation date: days since
// 30 December 1899, the fraction being the time of day (for days before that date the fraction is
// still counted forward from midnight, as the stored files count it).
using TDateTime = double;

// Naive wall-clock conversion, exact to the millisecond. The result carries
// no time zone shift (Qt::UTC stands for "no zone"). Values outside years
// 1..9999, NaN and infinities give an invalid QDateTime.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime& dt);
TDateTime DateToDateTime(QDate date);

// "yyyy-MM-ddTHH:mm:ss.zzz" without zone; empty for an invalid value.
QString DateTimeToIsoText(TDateTime value);

// The user's text forms: "dd.MM.yyyy" and "dd.MM.yyyy H:mm:ss". DateTimeToStr
// leaves the time out at exactly midnight unless alwaysTime is set.
QString DateToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, bool alwaysTime = false);

// DateTimeToStr, with ".zzz" milliseconds when the value has any, so that
// the text converts back to the same value.
QString DateTimeToStrExact(TDateTime value);

// Parses "d.M.y" with an optional " H:mm", " H:mm:ss" or " H:mm:ss.zzz" after it. A year of
// one or two digits is placed in the hundred years that start fifty years before
// currentYear (0 means this year). Returns false for anything else.
bool TryStrToDateTime(const QString& text, TDateTime& out, int currentYear = 0);

// TryStrToDateTime, giving def when the text does not convert.
TDateTime StrToDateTimeDef(const QString& text, TDateTime def, int currentYear = 0);

}  // namespace velmar
