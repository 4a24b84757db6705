#pragma once

#include "engine/core/Event.h"
#include "engine/realtime/RealtimeModel.h"

#include <string>
#include <vector>

namespace engine::realtime::testing {

// A model with one property of each value type, ids out of order and not contiguous, as the
// app's models have them. `number` and `name` carry events, like the avatar model's two.
class ProbeModel : public RealtimeModel {
public:
    ProbeModel() {
        number.SetChangeEvent(
            [this](const std::int32_t& value) { numberDidChange.Invoke(*this, value); });
        name.SetChangeEvent(
            [this](const RealtimeString& value) { nameDidChange.Invoke(*this, value); });
        stamp.SetChangeEvent(
            [this](const std::int64_t& value) { stampDidChange.Invoke(*this, value); });
    }

    Property<std::int32_t> number{*this, 3, Delivery::Reliable};
    Property<RealtimeString> name{*this, 2, Delivery::Reliable};
    Property<bool> flag{*this, 5, Delivery::Reliable};
    Property<float> level{*this, 9, Delivery::Unreliable};
    Property<glm::vec3> position{*this, 7, Delivery::Unreliable};
    Property<glm::quat> rotation{*this, 4, Delivery::Unreliable};
    Property<std::int64_t> stamp{*this, 8, Delivery::Unreliable};

    Event<ProbeModel&, const std::int32_t&> numberDidChange{"numberDidChange"};
    Event<ProbeModel&, const RealtimeString&> nameDidChange{"nameDidChange"};
    Event<ProbeModel&, const std::int64_t&> stampDidChange{"stampDidChange"};

    // Plain copies, refreshed after local writes and remote updates.
    std::int32_t _number = 0;
    RealtimeString _name;
    int refreshes = 0;

protected:
    void RefreshPlainCopies() override {
        _number = number.Get();
        _name = name.Get();
        ++refreshes;
    }
};

}  // namespace engine::realtime::testing
