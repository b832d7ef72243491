#pragma once

#include "common/secrets.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmar {

// One error as the report window shows it.
struct TErrorReport {
    bool hasError = true;    // an error object was there (its message is line 4)
    QString message;
    QDateTime time;
    QStringList stack;       // one line per frame, innermost first
};

// What the report says about the machine: the system and memory lines.
struct TSystemInfo {
    QString system;  // line 2 after " OS:"
    QString memory;  // line 3
};

// The system and memory of this machine, read now.
TSystemInfo CurrentSystemInfo();

// The report text of one error: header, version and system, memory, the
// message, the time, the call stack, an empty line and the footer, each
// line ended by "\n". repeats > 1 adds a line saying how often it came.
QString ErrorReportBlock(const TErrorReport& r, const TSystemInfo& sys, int repeats = 1);

// The secret values of a settings file: the wiki password, the proxy
// password and the access code (keys "Password", "proxypassw",
// "buttonaccesscode" of section [Main]); none when the file cannot be read.
QStringList SecretsFromSettingsFile(const QString& settingsFile);

// The reports of one run, as the shared window shows them: older first, a
// report equal to the one before it (same message and stack) is counted,
// not repeated, and the text never exceeds maxChars: the oldest reports go
// first, a line says how many were left out.
class TErrorReportLog {
public:
    explicit TErrorReportLog(qsizetype maxChars = 100000) : m_maxChars(maxChars) {}

    // Adds a report; secrets are masked in everything it holds.
    void Append(TErrorReport r, const TSystemInfo& sys, const QStringList& secrets);
    // The whole text shown in the window.
    QString Text() const;
    qsizetype count() const { return qsizetype(m_entries.size()); }
    void Clear();

private:
    struct Entry {
        TErrorReport report;
        TSystemInfo sys;
        int repeats = 1;
        QString block;
    };
    void trim();

    qsizetype m_maxChars;
    std::vector<Entry> m_entries;
    int m_dropped = 0;
};

}  // namespace velmar
