/*
 * Switches the calling thread to the batch scheduling policy and reads that policy back, so the
 * mark lives in the system and not here.
 */
#include "engine/core/BackgroundThread.h"

#include <pthread.h>
#include <sched.h>

namespace engine {

bool MarkThisThreadAsBackground() {
    const sched_param parameters{};  // SCHED_BATCH has the one static priority, 0
    return pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters) == 0;
}

bool ThisThreadIsBackground() {
    int policy = 0;
    sched_param parameters{};
    return pthread_getschedparam(pthread_self(), &policy, &parameters) == 0 &&
           policy == SCHED_BATCH;
}

}  // namespace engine
