/*
 * Supplies monotonic seconds and wall time, either from the system or from a count moved by hand.
 * ManualClock derives its wall time from a base pair, a wall time and the real seconds at which it
 * was set.
 */
#include "engine/core/Clock.h"

#include <ctime>

namespace engine {

double RealClock::RealSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

WallTime RealClock::Now() const {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {now, std::chrono::seconds(local.tm_gmtoff)};
}

ManualClock::ManualClock() {
    using namespace std::chrono;
    // A fixed start keeps stored dates in tests reproducible.
    wallBase.utc = sys_days(year(2026) / month(1) / day(1)) + hours(12);
}

WallTime ManualClock::Now() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(realSeconds - wallBaseRealSeconds));
    return {wallBase.utc + elapsed, wallBase.utcOffset};
}

void ManualClock::SetWallTime(std::chrono::system_clock::time_point utc,
                              std::chrono::seconds utcOffset) {
    wallBase = {utc, utcOffset};
    // Moving both bases together restarts the elapsed part at zero: set at 5 real seconds, then
    // advanced by 3, Now gives utc plus 3 seconds.
    wallBaseRealSeconds = realSeconds;
}

}  // namespace engine
