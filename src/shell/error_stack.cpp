#include "shell/error_stack.h"

#include "common/errors.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef VELMAR_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace velmar {

namespace {

constexpr int kMaxFrames = 64;

// The stacks of the last few throws of a thread, each with the object
// thrown, so that a handler finds the stack of the exception it holds even
// when other exceptions were thrown and caught meanwhile.
struct TThrowRecord {
    void* object = nullptr;
    std::array<void*, kMaxFrames> frames{};
    int count = 0;
};
struct TThrowRing {
    std::array<TThrowRecord, 8> records;
    size_t next = 0;
};

// A thread's own ring: the throw hook runs on every thread and may not lock.
TThrowRing& throwRing() {
    thread_local TThrowRing ring;
    return ring;
}

void recordThrow(void* object) {
    TThrowRing& ring = throwRing();
    TThrowRecord& r = ring.records[ring.next];
    ring.next = (ring.next + 1) % ring.records.size();
    r.object = object;
    r.count = backtrace(r.frames.data(), kMaxFrames);
}

using TCxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

TCxaThrow realCxaThrow() {
    static const TCxaThrow real = reinterpret_cast<TCxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

QString demangle(const char* name) {
    if (!name) return QString();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && d ? d.get() : name);
}

#ifdef VELMAR_HAVE_LIBBACKTRACE
// libbacktrace keeps what it has read of the debug information in a state
// that is made once and never freed; it is safe to share between threads.
backtrace_state* backtraceState() {
    static backtrace_state* state = backtrace_create_state(nullptr, 1, [](void*, const char*, int) {}, nullptr);
    return state;
}

struct TPcInfo {
    QStringList places;  // "function (file:line)", the inlined ones first
};

int onPcInfo(void* data, uintptr_t, const char* file, int line, const char* function) {
    auto* info = static_cast<TPcInfo*>(data);
    if (!function && !file) return 0;
    QString s = demangle(function);
    if (file) s += QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(file)).arg(line);
    info->places << s.trimmed();
    return 0;
}

void onSymInfo(void* data, uintptr_t, const char* symname, uintptr_t, uintptr_t) {
    if (symname) static_cast<TPcInfo*>(data)->places << demangle(symname);
}
#endif

}  // namespace

TStackFrames CaptureStack(int skip) {
    std::array<void*, kMaxFrames> frames{};
    const int n = backtrace(frames.data(), kMaxFrames);
    const int from = std::min(n, skip + 1);  // this function's own frame too
    return TStackFrames(frames.begin() + from, frames.begin() + n);
}

TStackFrames StackOfCurrentException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return {};
    // The C++ runtime's exception_ptr is the address of the thrown object,
    // the same address its throw handed to the hook.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    void* object = nullptr;
    std::memcpy(&object, static_cast<const void*>(&current), sizeof object);
    const TThrowRing& ring = throwRing();
    for (const TThrowRecord& r : ring.records) {
        // The hook's own frame is left out.
        if (r.object == object && r.count > 1) return TStackFrames(r.frames.begin() + 1, r.frames.begin() + r.count);
    }
    return {};
}

QStringList SymbolizeStack(const TStackFrames& frames) {
    QStringList lines;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
        // A return address points after the call; the call itself is one byte back.
        const uintptr_t callSite = i == 0 ? pc : pc - 1;
        QString where;
#ifdef VELMAR_HAVE_LIBBACKTRACE
        if (backtrace_state* state = backtraceState()) {
            TPcInfo info;
            backtrace_pcinfo(state, callSite, onPcInfo, [](void*, const char*, int) {}, &info);
            if (info.places.isEmpty())
                backtrace_syminfo(state, callSite, onSymInfo, [](void*, const char*, int) {}, &info);
            where = info.places.join(QStringLiteral(" <- "));
        }
#endif
        Dl_info dl{};
        const bool known = dladdr(reinterpret_cast<void*>(callSite), &dl) != 0;
        if (where.isEmpty() && known && dl.dli_sname) where = demangle(dl.dli_sname);
        QString line = QStringLiteral("#%1 0x%2").arg(i).arg(pc, 0, 16);
        if (!where.isEmpty()) line += u' ' + where;
        if (known && dl.dli_fname) line += QStringLiteral(" [%1]").arg(QString::fromUtf8(dl.dli_fname));
        lines << line;
    }
    return lines;
}

QString ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return QString();
    try {
        std::rethrow_exception(e);
    } catch (const EVelmarError& err) {
        return err.message();
    } catch (const std::exception& err) {
        return QString::fromLocal8Bit(err.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

}  // namespace velmar

// Every C++ throw of the process passes here (this definition takes the
// place of the runtime's, which it then calls), so that the report of an
// error can show where it was raised rather than where it was caught.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* tinfo, void (*dest)(void*)) {
    velmar::recordThrow(object);
    velmar::realCxaThrow()(object, tinfo, dest);
    __builtin_unreachable();
}
}  // namespace __cxxabiv1
