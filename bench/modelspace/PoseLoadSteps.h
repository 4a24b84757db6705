#pragma once

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

// What the pose loads do alike: headsets publishing the engine model's pose as the tracker does,
// 40 times a second, all stepping in between.
namespace bench::modelspace {

using Clock = std::chrono::steady_clock;

// The engine model's pose as the tracker publishes it, but for its time stamp, which the caller
// sets last: its change is what the peers apply the pose on.
inline void SetEnginePose(TQXRVistriumObjectTrackerModel& model, int actingClient,
                          const glm::vec3& position) {
    model.nameInScene.Set("Engine");
    model.actingClient.Set(actingClient);
    model.position.Set(position);
    model.rotation.Set(glm::quat{1.0f, 0.0f, 0.0f, 0.0f});
    model.scale.Set(glm::vec3(0.4f));
}

// Steps until `done` holds or `deadline` passes, a few milliseconds apart; whether `done` holds.
template <typename Step, typename Done>
bool StepUntil(Clock::time_point deadline, Step&& step, Done&& done) {
    while (!done() && Clock::now() < deadline) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// From `start` for `seconds`, each of `headsets` publishes once every 25 ms (40 Hz), all stepping
// in between: `eachTurn(now)` runs first in every turn, then `publish(index, phase)` for each
// headset whose time has come (`phase`: the seconds since the start). The poses published.
template <typename EachTurn, typename Publish, typename Step>
long PublishAtFortyHertz(Clock::time_point start, double seconds, std::size_t headsets,
                         EachTurn&& eachTurn, Publish&& publish, Step&& step) {
    const auto period = std::chrono::milliseconds(25);
    std::vector<Clock::time_point> next(headsets, start);
    long published = 0;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        const auto now = Clock::now();
        eachTurn(now);
        for (std::size_t index = 0; index < headsets; ++index) {
            if (now < next[index]) continue;
            next[index] += period;
            publish(index, std::chrono::duration<float>(now - start).count());
            ++published;
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return published;
}

}  // namespace bench::modelspace
