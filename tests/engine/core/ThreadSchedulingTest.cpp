// The frame thread's mark: where the system grants it, the thread runs ahead of ordinary threads,
// and nothing it starts afterwards (a thread, another program) inherits that.

#include "engine/core/ThreadScheduling.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace engine {
namespace {

TEST(ThreadSchedulingTest, TheFrameThreadsMarkStaysWithItsThreadAlone) {
    std::thread([] {
        if (!MarkThisThreadAsFrameThread()) {
            // Refused (no privilege): the thread is as it was.
            EXPECT_FALSE(ThisThreadIsFrameThread());
            EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
            GTEST_SKIP() << "this process may not take real-time scheduling";
        }
        EXPECT_TRUE(ThisThreadIsFrameThread());
        EXPECT_FALSE(ThisThreadIsBackground());

        bool startedThreadIsOrdinary = false;
        std::thread([&] {
            startedThreadIsOrdinary =
                !ThisThreadIsFrameThread() && sched_getscheduler(0) == SCHED_OTHER;
        }).join();
        EXPECT_TRUE(startedThreadIsOrdinary) << "a thread it starts is an ordinary one";

        const pid_t child = fork();
        if (child == 0) _exit(sched_getscheduler(0) == SCHED_OTHER ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a program it starts is an ordinary one";

        // A background worker started from it takes its own mark as before.
        bool workerIsBackground = false;
        std::thread([&] {
            workerIsBackground = MarkThisThreadAsBackground() && ThisThreadIsBackground();
        }).join();
        EXPECT_TRUE(workerIsBackground);
    }).join();
    EXPECT_FALSE(ThisThreadIsFrameThread()) << "the test's own thread is left as it was";
}

}  // namespace
}  // namespace engine
