#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

#include <string>
#include <vector>

namespace engine::physics {

// Raises enter and exit for the objects whose colliders (a character's capsule among them) come
// into or leave the trigger collider on its own object, each physics step. Only objects with
// `tagFilter` count when it is set. An object that is destroyed or switched off inside raises
// its exit at the next step; disabling the volume raises the exit of everything inside, so no
// listener is left thinking an object is still in.
class TriggerVolume : public Component {
public:
    std::string tagFilter;
    Event<SceneObject&> onTriggerEnter{"TriggerVolume.onTriggerEnter"};
    Event<SceneObject&> onTriggerExit{"TriggerVolume.onTriggerExit"};

    const std::vector<Handle<SceneObject>>& Inside() const { return inside; }
    // Tests the overlaps now; each physics step does it.
    void Check();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void FixedUpdate() override { Check(); }
    void OnDisable() override;

private:
    std::vector<Handle<SceneObject>> inside;
};

}  // namespace engine::physics
