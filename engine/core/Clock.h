#pragma once

#include <chrono>

namespace engine {

// A moment of wall time with the local UTC offset in force at that moment.
struct WallTime {
    std::chrono::system_clock::time_point utc;
    std::chrono::seconds utcOffset{0};
};

// The engine's one source of time: real (monotonic) seconds for real-time waits, and wall time
// for dates shown or stored. The app runs on RealClock; tests step a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic clock; only differences mean anything.
    virtual double RealSeconds() const = 0;
    virtual WallTime Now() const = 0;
};

class RealClock final : public Clock {
public:
    double RealSeconds() const override;
    WallTime Now() const override;
};

// Time that moves only when a test moves it. Wall time advances together with real seconds.
class ManualClock final : public Clock {
public:
    ManualClock();
    double RealSeconds() const override { return realSeconds; }
    WallTime Now() const override;

    void Advance(double seconds) { realSeconds += seconds; }
    void SetWallTime(std::chrono::system_clock::time_point utc, std::chrono::seconds utcOffset);

private:
    double realSeconds = 0.0;
    double wallBaseRealSeconds = 0.0;
    WallTime wallBase;
};

}  // namespace engine
