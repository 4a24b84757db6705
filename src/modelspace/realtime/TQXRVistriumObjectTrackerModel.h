#pragma once

#include "engine/core/Event.h"
#include "engine/realtime/RealtimeModel.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

// The pose model: the pose of the model moved last, all unreliable, declared in id order. Only
// the time stamp has a change event; it is written last.
class TQXRVistriumObjectTrackerModel : public engine::realtime::RealtimeModel {
public:
    TQXRVistriumObjectTrackerModel();

    using Delivery = engine::realtime::Delivery;
    engine::realtime::Property<engine::realtime::RealtimeString> nameInScene{*this, 1,
                                                                             Delivery::Unreliable};
    // World position, metres.
    engine::realtime::Property<glm::vec3> position{*this, 2, Delivery::Unreliable};
    // World rotation (x, y, z, w).
    engine::realtime::Property<glm::quat> rotation{*this, 3, Delivery::Unreliable};
    // Local scale.
    engine::realtime::Property<glm::vec3> scale{*this, 4, Delivery::Unreliable};
    // The room client id of the headset that published.
    engine::realtime::Property<std::int32_t> actingClient{*this, 5, Delivery::Unreliable};
    // UTC milliseconds since the Unix epoch at publishing.
    engine::realtime::Property<std::int64_t> timestamp{*this, 6, Delivery::Unreliable};
    // The model's rotary knob, 0 to 1.
    engine::realtime::Property<float> knobRotation{*this, 7, Delivery::Unreliable};
    engine::realtime::Property<bool> showPedestal{*this, 8, Delivery::Unreliable};

    engine::Event<TQXRVistriumObjectTrackerModel&, const std::int64_t&> timestampDidChange{
        "TQXRVistriumObjectTrackerModel.timestampDidChange"};

    engine::realtime::RealtimeString _nameInScene;
    glm::vec3 _position{0.0f};
    glm::quat _rotation{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _scale{0.0f};
    std::int32_t _actingClient = 0;
    std::int64_t _timestamp = 0;
    float _knobRotation = 0.0f;
    bool _showPedestal = false;

protected:
    void RefreshPlainCopies() override;
};
