/*
 * Builds the plain-text error reports for the report window. CurrentSystemInfo gathers the OS name
 * and memory figures, and ErrorReportBlock wraps one report between fixed header and footer lines.
 * TErrorReportLog masks each incoming report with the secrets from SecretsFromSettingsFile, folds
 * back-to-back identical reports into one block with a repeat count, and drops the oldest blocks
 * once the total text passes its character limit.
 */
#include "shell/error_report.h"

#include "common/errors.h"
#include "common/ini_file.h"
#include "shell/version_info.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace velmar {

namespace {

const QString kHeader = QStringLiteral("---- ZvSearchErrorReport ---");
const QString kFooter = QStringLiteral("----End Of ZvSearchErrorReport ---");

// A value of /proc/meminfo in bytes ("MemTotal:  16318412 kB"), -1 when absent.
qint64 memInfoValue(const QByteArray& meminfo, const char* key) {
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith(k)) continue;
        // After the key, the text is simplified so that parts[0] is the number and parts[1] the
        // unit. A "kB" unit multiplies the value by 1024: 16318412 kB gives 16710053888 bytes.
        const QList<QByteArray> parts = line.mid(k.size()).simplified().split(' ');
        bool ok = false;
        const qint64 v = parts.value(0).toLongLong(&ok);
        // A non-numeric value stops at the first matching line; later lines with the same key are
        // not tried.
        if (!ok) return -1;
        return parts.value(1) == "kB" ? v * 1024 : v;
    }
    return -1;
}

QByteArray readProcFile(const char* path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();  // proc files report size 0: read until the end
}

}  // namespace

TSystemInfo CurrentSystemInfo() {
    TSystemInfo s;
    s.system = QStringList{QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                           QSysInfo::currentCpuArchitecture()}
                   .join(u' ');
    // Total and available physical memory, load in percent, total and free
    // swap, and the address space of a 64-bit process with what this process
    // has not taken of it.
    const QByteArray mem = readProcFile("/proc/meminfo");
    const qint64 total = memInfoValue(mem, "MemTotal");
    const qint64 avail = memInfoValue(mem, "MemAvailable");
    // Load is the share of memory in use, in whole percent: a total of 1000 with 250 available
    // gives 75. It is -1 when either figure is missing or the total is zero.
    const qint64 load = total > 0 && avail >= 0 ? (total - avail) * 100 / total : -1;
    const qint64 vmSize = memInfoValue(readProcFile("/proc/self/status"), "VmSize");
    constexpr qint64 kAddressSpace = qint64(1) << 47;
    // VmSize comes back in bytes because of the kB conversion, so it can be subtracted from the
    // 2^47-byte space directly.
    const qint64 vmAvail = vmSize >= 0 ? kAddressSpace - vmSize : -1;
    QStringList parts;
    for (qint64 v : {total, avail, load, memInfoValue(mem, "SwapTotal"), memInfoValue(mem, "SwapFree"),
                     kAddressSpace, vmAvail})
        parts << QString::number(v);
    // Seven numbers joined by ';' in a fixed order, with -1 marking any that could not be read.
    s.memory = parts.join(u';');
    return s;
}

QString ErrorReportBlock(const TErrorReport& r, const TSystemInfo& sys, int repeats) {
    QStringList lines;
    lines << kHeader;
    lines << tekvers + otdata + QStringLiteral(" OS:") + sys.system;
    lines << sys.memory;
    // The message line is written only for a report that carries an error; the time and stack
    // lines are always written.
    if (r.hasError) lines << r.message;
    lines << r.time.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    // With the default of one repeat no note appears; Append passes the running count when it
    // rebuilds a repeated entry.
    if (repeats > 1) lines << QStringLiteral("(эта ошибка повторилась %1 раз подряд)").arg(repeats);
    lines << r.stack;
    lines << QString();
    lines << kFooter;
    return lines.join(u'\n') + u'\n';
}

QStringList SecretsFromSettingsFile(const QString& settingsFile) {
    QStringList secrets;
    try {
        const TIniFile ini(settingsFile);
        for (const char* key : {"Password", "proxypassw", "buttonaccesscode"}) {
            const QString v = ini.ReadString(QStringLiteral("Main"), QString::fromLatin1(key), QString());
            // Empty values are skipped, so an unset password never becomes a pattern to mask.
            if (!v.isEmpty()) secrets << v;
        }
    } catch (const EVelmarError&) {
        // An unreadable settings file holds nothing the report could show.
    }
    return secrets;
}

void TErrorReportLog::Append(TErrorReport r, const TSystemInfo& sys, const QStringList& secrets) {
    // Masking comes before the comparison below, so two reports that differ only in a secret count
    // as repeats.
    r.message = MaskSecrets(r.message, secrets);
    for (QString& line : r.stack) line = MaskSecrets(line, secrets);
    if (!m_entries.empty()) {
        Entry& last = m_entries.back();
        if (last.report.hasError == r.hasError && last.report.message == r.message &&
            last.report.stack == r.stack) {
            ++last.repeats;
            // A repeated entry keeps the system info of its first occurrence but shows the latest
            // time.
            last.report.time = r.time;
            last.block = ErrorReportBlock(last.report, last.sys, last.repeats);
            trim();
            return;
        }
    }
    Entry e;
    e.sys = {MaskSecrets(sys.system, secrets), MaskSecrets(sys.memory, secrets)};
    e.report = std::move(r);
    e.block = ErrorReportBlock(e.report, e.sys);
    m_entries.push_back(std::move(e));
    trim();
}

void TErrorReportLog::trim() {
    auto size = [this] {
        qsizetype n = 0;
        for (const Entry& e : m_entries) n += e.block.size();
        return n;
    };
    // The newest report always stays, cut short when it alone is too long.
    while (m_entries.size() > 1 && size() > m_maxChars) {
        m_entries.erase(m_entries.begin());
        // m_dropped feeds the note at the head of Text and is reset only by Clear.
        ++m_dropped;
    }
    Entry& last = m_entries.back();
    if (last.block.size() > m_maxChars) {
        const QString cut = QStringLiteral("\n[…]\n") + kFooter + u'\n';
        // The oversized block keeps its beginning, followed by a "[…]" marker and the footer line
        // again.
        last.block = last.block.left(std::max<qsizetype>(0, m_maxChars - cut.size())) + cut;
    }
}

QString TErrorReportLog::Text() const {
    QString text;
    if (m_dropped > 0) text += QStringLiteral("[более ранние отчеты опущены: %1]\n").arg(m_dropped);
    for (const Entry& e : m_entries) text += e.block;
    return text;
}

void TErrorReportLog::Clear() {
    m_entries.clear();
    m_dropped = 0;
}

}  // namespace velmar
