#pragma once

#include <QString>

namespace velmar {

// The program's version and build date, fixed at build time.
inline const QString tekvers = QStringLiteral("1.86");
inline const QString otdata = QStringLiteral(" от 06 декабря 2016г.");

// The main window's caption, also the application title.
QString MainWindowCaption();

// The about box's version line: "Версия " + tekvers + otdata.
QString AboutVersionLine();

// True when the server announces a version that sorts after ours. The
// comparison is a plain string one, as the server's list has always been
// read ("1.9" is newer than "1.86", "1.100" is not); an empty announcement
// (the list has not arrived) is never newer.
bool IsNewerVersion(const QString& current, const QString& loadvers);

}  // namespace velmar
