#pragma once

#include "shell/error_report.h"

#include <QString>
#include <QStringList>

namespace velmar {

// Installs the process's crash handler: on SIGSEGV, SIGBUS, SIGFPE, SIGILL
// or SIGABRT, and when std::terminate is called, it writes
// folder/crash-<UTC date and time>.txt (the signal or the uncaught
// exception, and the raw call stack) with async-signal-safe calls only, and
// then lets the process die as it would have. Later calls only change the
// folder. The folder must exist when the crash happens.
void InstallCrashHandler(const QString& folder);

// The crash files the last runs left in folder, oldest first.
QStringList PendingCrashFiles(const QString& folder);

// Moves a crash file that has been shown into the sub-folder "crashes-shown"
// of its folder, so that it is shown once; false when it could not be moved
// (it is then deleted, so that it is not shown at every start).
bool MoveCrashFileAside(const QString& file);

// The report of a crash file for the report window: a message naming the
// file and, as the stack lines, the file's text; the time is the file's.
TErrorReport CrashFileReport(const QString& file);

// The sub-folder that shown crash files go to.
QString ShownCrashFolder(const QString& folder);

}  // namespace velmar
