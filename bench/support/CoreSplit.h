#pragma once

#include <sched.h>

#include <functional>
#include <string>

namespace bench_support {

// The cores this process may use, split in two: a few for the measured headset and the rest for
// what stands in for other devices and the servers they reach over a network (the other
// headsets' process, nats-server, the local platform). Those then take no turn of the headset's
// cores, as on a real network they never do; the rest of the machine's load still reaches both.
class CoreSplit {
public:
    // The first `headsetCores` of the cores this process may use go to the headset, the rest to
    // the others; with none asked for, or fewer than twice as many cores, there is no split and
    // nothing is pinned.
    explicit CoreSplit(int headsetCores);

    bool Split() const { return split; }
    // Runs `start` with the calling thread on the others' cores, so that the processes and
    // threads it starts stay there, then puts the calling thread back on the headset's cores.
    void StartOnOthersCores(const std::function<void()>& start) const;
    // Puts every thread of this process on the headset's cores.
    void KeepThisProcessOnHeadsetCores() const;
    // The two sets as the system numbers them, "headset 0-3, others 4-14", or "not split".
    std::string Describe() const;

private:
    bool split = false;
    cpu_set_t headset{};
    cpu_set_t others{};
};

}  // namespace bench_support
