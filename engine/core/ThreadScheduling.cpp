#include "engine/core/ThreadScheduling.h"

#include <sched.h>

namespace engine {
namespace {

// Asked of the system, not of the thread library, which keeps the policy its thread was created
// with and so misses a reset at the thread's start. (Pid 0 is the calling thread.)
int PolicyOfThisThread() {
    const int policy = sched_getscheduler(0);
    return policy < 0 ? policy : policy & ~SCHED_RESET_ON_FORK;
}

}  // namespace

bool MarkThisThreadAsBackground() {
    const sched_param parameters{};  // SCHED_BATCH has the one static priority, 0
    return sched_setscheduler(0, SCHED_BATCH, &parameters) == 0;
}

bool ThisThreadIsBackground() {
    return PolicyOfThisThread() == SCHED_BATCH;
}

bool MarkThisThreadAsFrameThread() {
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameters) == 0;
}

bool ThisThreadIsFrameThread() {
    return PolicyOfThisThread() == SCHED_FIFO;
}

}  // namespace engine
