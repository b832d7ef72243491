#include "common/thread_priority.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace velmar;

namespace {

#if defined(__linux__)
int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// The thread that calls it is lowered, and only that one: the caller of the
// loading (the window's thread) keeps its share.
TEST(ThreadPriority, LowersOnlyTheCallingThread) {
    const int before = niceOfThisThread();
    int inside = before, after = before;
    std::thread([&] {
        const int start = niceOfThisThread();
        LowerThisThreadPriority();
        inside = niceOfThisThread() - start;
        LowerThisThreadPriority();
        LowerThisThreadPriority();
        LowerThisThreadPriority();
        LowerThisThreadPriority();
        after = niceOfThisThread();
    }).join();
    EXPECT_EQ(inside, before >= 14 ? 19 - before : 5);
    EXPECT_EQ(after, 19) << "never beyond the lowest priority";
    EXPECT_EQ(niceOfThisThread(), before);
}
#endif

}  // namespace
