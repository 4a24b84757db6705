#pragma once

#include "engine/realtime/RealtimeModel.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <utility>

namespace engine::realtime {

// The pose of one synchronised object: local position, rotation and scale, unreliable.
class RealtimeTransformModel : public RealtimeModel {
public:
    Property<glm::vec3> position{*this, 1, Delivery::Unreliable};
    Property<glm::quat> rotation{*this, 2, Delivery::Unreliable};
    Property<glm::vec3> scale{*this, 3, Delivery::Unreliable};

    // Whether a remote pose has arrived since the flag was last taken.
    bool TakeReceived() { return std::exchange(received, false); }

protected:
    void DidRead() override { received = true; }

private:
    bool received = false;
};

}  // namespace engine::realtime
