#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/physics/Forward.h"

#include <vector>

// An occlusion zone: when the player's collider (its object tagged "Player") comes into the
// trigger volume on this object, the zone switches `disableAreas` off, then `enableAreas` on, in
// list order, so an object in both ends on. Other colliders and leaving do nothing.
class TQXROcclusionTrigger : public engine::Component {
public:
    static constexpr const char* PLAYER_TAG = "Player";

    std::vector<engine::Handle<engine::SceneObject>> enableAreas;
    std::vector<engine::Handle<engine::SceneObject>> disableAreas;

    void OnTriggerEnter(engine::SceneObject& other);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Handle<engine::physics::TriggerVolume> volume;
    engine::Subscription entered;
};
