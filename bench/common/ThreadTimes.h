#pragma once

#include <dirent.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

// How long threads ran and how long they were ready to run but waited for a core, from the
// scheduler's own counts (/proc/.../schedstat: nanoseconds on a core, nanoseconds runnable and
// waiting). A bench sets them beside its wall times: a side that took longer for the same
// processor time was kept waiting by the machine's load, not by its own work.
namespace bench::common {

struct ThreadTimes {
    double cpuSeconds = 0.0;
    double waitSeconds = 0.0;

    ThreadTimes operator-(const ThreadTimes& earlier) const {
        return {cpuSeconds - earlier.cpuSeconds, waitSeconds - earlier.waitSeconds};
    }
};

namespace detail {

inline std::optional<ThreadTimes> ReadSchedstat(const std::string& path) {
    std::ifstream file(path);
    double run = 0.0, wait = 0.0;
    if (!(file >> run >> wait)) return std::nullopt;
    return ThreadTimes{run * 1e-9, wait * 1e-9};
}

// Calls `each(task folder)` for every thread of this process.
template <typename Each>
void ForEachTask(Each each) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        each(std::string("/proc/self/task/") + entry->d_name);
    }
    ::closedir(tasks);
}

}  // namespace detail

// The calling thread's times so far.
inline ThreadTimes ThisThreadTimes() {
    return detail::ReadSchedstat("/proc/thread-self/schedstat").value_or(ThreadTimes{});
}

// The times of every thread of this process alive now, summed; a thread that ended since an
// earlier reading leaves its share out of the difference.
inline ThreadTimes ProcessThreadTimes() {
    ThreadTimes sum;
    detail::ForEachTask([&](const std::string& task) {
        if (auto times = detail::ReadSchedstat(task + "/schedstat")) {
            sum.cpuSeconds += times->cpuSeconds;
            sum.waitSeconds += times->waitSeconds;
        }
    });
    return sum;
}

// The times of the first thread of this process with that name; none when there is none.
inline std::optional<ThreadTimes> NamedThreadTimes(std::string_view name) {
    std::optional<ThreadTimes> found;
    detail::ForEachTask([&](const std::string& task) {
        if (found) return;
        std::ifstream comm(task + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found = detail::ReadSchedstat(task + "/schedstat");
    });
    return found;
}

}  // namespace bench::common
