/*
 * Divides the cores this process is allowed into two fixed sets and moves threads between them
 * through their affinity masks. The constructor decides once, and the later calls leave affinity
 * alone when there was no split. Moving the calling thread before it starts something is enough,
 * because new threads and child processes inherit their creator's mask.
 */
#include "bench/support/CoreSplit.h"

#include <pthread.h>

#include <cstdlib>
#include <filesystem>

namespace bench_support {

namespace {

// "0-3,6" for the cores of `set`.
std::string Text(const cpu_set_t& set) {
    std::string text;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &set)) continue;
        // For cores 0 to 3 and 6, `last` runs from 0 to 3 and gives "0-3"; the scan resumes at 4
        // and adds ",6".
        int last = core;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(core);
        if (last > core) text += "-" + std::to_string(last);
        core = last;
    }
    return text;
}

void PinThisThread(const cpu_set_t& set) {
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

}  // namespace

CoreSplit::CoreSplit(int headsetCores) {
    if (headsetCores <= 0) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
    // With 4 asked for, 8 allowed cores split 4 and 4, while 7 stay unsplit.
    if (CPU_COUNT(&allowed) < 2 * headsetCores) return;
    CPU_ZERO(&headset);
    CPU_ZERO(&others);
    int given = 0;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &allowed)) continue;
        CPU_SET(core, given++ < headsetCores ? &headset : &others);
    }
    split = true;
}

void CoreSplit::StartOnOthersCores(const std::function<void()>& start) const {
    if (split) PinThisThread(others);
    start();
    if (split) PinThisThread(headset);
}

void CoreSplit::KeepThisProcessOnHeadsetCores() const {
    if (!split) return;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const pid_t thread = std::atoi(task.path().filename().c_str());
        if (thread > 0) sched_setaffinity(thread, sizeof(headset), &headset);
    }
}

std::string CoreSplit::Describe() const {
    return split ? "headset " + Text(headset) + ", others " + Text(others) : "not split";
}

}  // namespace bench_support
