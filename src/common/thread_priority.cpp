#include "common/thread_priority.h"

#if defined(__linux__)
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velmar {

void LowerThisThreadPriority() {
#if defined(__linux__)
    // On Linux the nice value belongs to the thread named by its own id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) setpriority(PRIO_PROCESS, tid, now + 5 > 19 ? 19 : now + 5);
#endif
}

}  // namespace velmar
