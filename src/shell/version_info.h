#pragma once

#include <QString>

namespace velmar {

// The program's name, version and release date. The version is the CMake
// project version and the date the build's VELMAR_RELEASE_DATE, so the
// window caption, the about box, `velmar --version` and the new-version
// notice all say the same.
extern const QString ProgramName;  // "Velmar Reader"
extern const QString tekvers;      // the version, "0.13.0"
extern const QString otdata;       // " от " + the release date

// The program's name and what it is (the about box's first line).
QString ProductLine();

// The main window's caption, also the application title: the program's name,
// what it is, its version and date.
QString MainWindowCaption();

// The about box's version line: "Версия " + tekvers + otdata.
QString AboutVersionLine();

// What `velmar --version` prints: name, version and release date.
QString VersionText();

// True when the server announces a version above ours. Versions compare
// numerically part by part ("0.13.0" < "0.14" < "1.0"; "1.9" < "1.10");
// missing parts count as 0, so "1.0" and "1" are the same. An announcement
// that is empty or not of numbers and dots is never newer.
bool IsNewerVersion(const QString& current, const QString& loadvers);

}  // namespace velmar
