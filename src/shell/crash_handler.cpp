#include "shell/crash_handler.h"

#include "shell/error_stack.h"
#include "shell/version_info.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

namespace velmar {

namespace {

constexpr int kMaxFrames = 64;

// What the handler needs, prepared before any crash: a signal handler can
// use nothing that allocates, locks or formats. It is process-wide by
// nature (there is one set of signal handlers), so it lives in one place.
struct TCrashState {
    char folder[4096] = {};
    char program[256] = {};
    char executable[4200] = {};  // "Файл программы: " + the identity of the running executable
    std::atomic<bool> writing{false};
    std::array<char, 1 << 16> altStack{};
};

TCrashState& crashState() {
    static TCrashState state;
    return state;
}

// --- async-signal-safe text helpers (no allocation, no locale) ---

void put(int fd, const char* s, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

void put(int fd, const char* s) { put(fd, s, strlen(s)); }

// Appends s to buf (of size cap) at pos; never overruns.
void append(char* buf, size_t cap, size_t& pos, const char* s) {
    while (*s && pos + 1 < cap) buf[pos++] = *s++;
    buf[pos] = '\0';
}

void appendNumber(char* buf, size_t cap, size_t& pos, unsigned long long v, int width, int base = 10) {
    char digits[32];
    int n = 0;
    do {
        const int d = int(v % unsigned(base));
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        v /= unsigned(base);
    } while (v > 0 && n < 31);
    while (n < width && n < 31) digits[n++] = '0';
    while (n > 0 && pos + 1 < cap) buf[pos++] = digits[--n];
    buf[pos] = '\0';
}

// "YYYYMMDD_HHMMSS" of a UTC time, computed by hand (localtime is not
// async-signal-safe): days since 1970 to a civil date.
void appendUtcStamp(char* buf, size_t cap, size_t& pos, time_t t) {
    long long days = t / 86400;
    long long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    appendNumber(buf, cap, pos, (unsigned long long)y, 4);
    appendNumber(buf, cap, pos, (unsigned long long)m, 2);
    appendNumber(buf, cap, pos, (unsigned long long)d, 2);
    append(buf, cap, pos, "_");
    appendNumber(buf, cap, pos, (unsigned long long)(secs / 3600), 2);
    appendNumber(buf, cap, pos, (unsigned long long)(secs / 60 % 60), 2);
    appendNumber(buf, cap, pos, (unsigned long long)(secs % 60), 2);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (обращение к недопустимому адресу памяти)";
    case SIGBUS: return "SIGBUS (ошибка шины)";
    case SIGFPE: return "SIGFPE (арифметическая ошибка)";
    case SIGILL: return "SIGILL (недопустимая инструкция)";
    case SIGABRT: return "SIGABRT (аварийное завершение)";
    default: return "signal";
    }
}

// Writes the crash file: to "crash-STAMP.txt.tmp" first, renamed when whole.
void writeCrashFile(const char* what, const char* detail, void* const* frames, int count) {
    TCrashState& st = crashState();
    if (st.folder[0] == '\0' || st.writing.exchange(true)) return;
    char name[4200];
    size_t pos = 0;
    append(name, sizeof name, pos, st.folder);
    append(name, sizeof name, pos, "/crash-");
    appendUtcStamp(name, sizeof name, pos, time(nullptr));
    append(name, sizeof name, pos, "-");
    appendNumber(name, sizeof name, pos, (unsigned long long)getpid(), 1);
    append(name, sizeof name, pos, ".txt");
    char tmp[4300];
    size_t tpos = 0;
    append(tmp, sizeof tmp, tpos, name);
    append(tmp, sizeof tmp, tpos, ".tmp");

    const int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    put(fd, "Аварийное завершение программы\n");
    put(fd, st.program);
    put(fd, "\n");
    put(fd, st.executable);
    put(fd, "\n");
    char line[128];
    size_t lpos = 0;
    append(line, sizeof line, lpos, "Время (UTC): ");
    appendUtcStamp(line, sizeof line, lpos, time(nullptr));
    append(line, sizeof line, lpos, "\n");
    put(fd, line);
    put(fd, what);
    put(fd, "\n");
    if (detail && *detail) {
        put(fd, detail);
        put(fd, "\n");
    }
    put(fd, "Стек вызовов:\n");
    if (count > 0) backtrace_symbols_fd(frames, count, fd);
    close(fd);
    rename(tmp, name);
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    std::array<void*, kMaxFrames> frames{};
    const int n = backtrace(frames.data(), kMaxFrames);
    char detail[64];
    size_t pos = 0;
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) {
        append(detail, sizeof detail, pos, "Адрес: 0x");
        appendNumber(detail, sizeof detail, pos, (unsigned long long)(uintptr_t)(info ? info->si_addr : nullptr), 1,
                     16);
    } else {
        detail[0] = '\0';
    }
    writeCrashFile(signalName(sig), detail, frames.data(), n);
    // The handler was reset on entry: the signal now ends the process as
    // it would have without us (core dump included).
    raise(sig);
}

void onTerminate() {
    // The stack of the uncaught exception where it was thrown, when known.
    TStackFrames frames = StackOfCurrentException();
    if (frames.empty()) frames = CaptureStack();
    QByteArray what = "std::terminate";
    if (std::exception_ptr e = std::current_exception())
        what += ": " + ExceptionMessage(e).toUtf8();
    writeCrashFile(what.constData(), "", frames.data(), int(frames.size()));
    // Only one file for one crash: abort's own signal is not written again.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

namespace {

const QString kExecutableLine = QStringLiteral("Файл программы: ");

// The running executable as path, size and modification time: a crash file
// written by the same file can be read with its symbols.
QString executableIdentity() {
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QFileInfo target(exe.symLinkTarget());
    return target.absoluteFilePath() + u' ' + QString::number(target.size()) + u' ' +
           QString::number(target.lastModified().toSecsSinceEpoch());
}

// The load address of the running executable.
void* executableBase() {
    Dl_info dl{};
    if (dladdr(reinterpret_cast<void*>(&executableBase), &dl) == 0) return nullptr;
    return dl.dli_fbase;
}

}  // namespace

void InstallCrashHandler(const QString& folder) {
    TCrashState& st = crashState();
    const QByteArray exe = (kExecutableLine + executableIdentity()).toUtf8();
    strncpy(st.executable, exe.constData(), sizeof st.executable - 1);
    const QByteArray f = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QByteArray program = (ProgramName + u' ' + tekvers + otdata).toUtf8();
    strncpy(st.folder, f.constData(), sizeof st.folder - 1);
    strncpy(st.program, program.constData(), sizeof st.program - 1);

    static bool installed = false;
    if (installed) return;
    installed = true;
    // backtrace loads its unwinder on first use, which allocates: not in the handler.
    void* warm[2];
    backtrace(warm, 2);

    // A stack overflow leaves no stack for the handler: it runs on its own.
    stack_t ss{};
    ss.ss_sp = st.altStack.data();
    ss.ss_size = st.altStack.size();
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = onCrashSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
}

TErrorReport CrashFileReport(const QString& file) {
    const QFileInfo fi(file);
    TErrorReport r;
    r.message = QStringLiteral("Прошлый запуск программы завершился аварийно (%1).").arg(fi.fileName());
    r.time = fi.lastModified();
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        r.stack = QString::fromUtf8(f.read(256 * 1024)).split(u'\n', Qt::SkipEmptyParts);
    // Frames of this very executable ("path(+0xOFFSET) [0xADDRESS]") get
    // their function, file and line: the offset is the same in every run.
    const QString identity = executableIdentity();
    if (!r.stack.contains(kExecutableLine + identity)) return r;
    const QString path = identity.section(u' ', 0, -3);
    static const QRegularExpression frame(QStringLiteral("^(.*)\\(\\+0x([0-9a-fA-F]+)\\) ?\\[0x[0-9a-fA-F]+\\]$"));
    auto* base = static_cast<char*>(executableBase());
    for (QString& line : r.stack) {
        const QRegularExpressionMatch m = frame.match(line);
        // The module is named as the program was started (maybe relative).
        if (!m.hasMatch() || !base || QFileInfo(m.captured(1)).fileName() != QFileInfo(path).fileName()) continue;
        bool ok = false;
        const qulonglong offset = m.captured(2).toULongLong(&ok, 16);
        if (!ok) continue;
        // A return address names the call a byte before it; the frame that
        // faulted names its own instruction.
        for (const qulonglong at : {offset - 1, offset}) {
            // "#0 0xADDR where [module]": only the where is new.
            const QString named = SymbolizeStack({base + at}).value(0).section(u' ', 2);
            const QString where = named.startsWith(u'[') ? QString() : named.section(QStringLiteral(" ["), 0, 0);
            if (where.isEmpty()) continue;
            line += QStringLiteral(" — ") + where;
            break;
        }
    }
    return r;
}

QString ShownCrashFolder(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("crashes-shown"));
}

QStringList PendingCrashFiles(const QString& folder) {
    const QDir dir(folder);
    QStringList files;
    // The names sort by time: the stamp comes first and has fixed width.
    for (const QString& name :
         dir.entryList({QStringLiteral("crash-*.txt")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files << dir.filePath(name);
    return files;
}

bool MoveCrashFileAside(const QString& file) {
    const QFileInfo fi(file);
    const QString target = ShownCrashFolder(fi.absolutePath());
    if (QDir().mkpath(target)) {
        const QString to = QDir(target).filePath(fi.fileName());
        QFile::remove(to);
        if (QFile::rename(file, to)) return true;
    }
    QFile::remove(file);
    return false;
}

}  // namespace velmar
