#pragma once

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

#include "engine/core/Event.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Result.h"
#include "engine/realtime/RealtimeComponent.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>

class VistriumObject;

// The room's pose of the model moved last: SetTransform publishes one, and every pose that
// another headset publishes is applied to the model it names.
class TQXRVistriumObjectTracker
    : public engine::realtime::RealtimeComponent<TQXRVistriumObjectTrackerModel> {
public:
    // The component made last; never cleared.
    static inline engine::Handle<TQXRVistriumObjectTracker> instance;

    // A received pose, checked: finite numbers, a unit rotation, a knob within 0..1, a name.
    struct Pose {
        std::string nameInScene;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        std::int32_t actingClient = 0;
        float knobRotation = 0.0f;
        bool showPedestal = false;
    };

    // Publishes the pose of `t` for the model named `objName`, the time stamp last. Nothing
    // before the room has given this component its model.
    void SetTransform(const std::string& objName, const engine::Transform& t, int actingClient,
                      float knobRotation, bool showPedestal);

    // Applies the model's current pose unless this headset published it.
    void UpdateVistriumObject();

    // The pose the model holds, refused when a peer sent numbers no model can take.
    static engine::Result<Pose> ReadPose(const TQXRVistriumObjectTrackerModel& model);
    // Moves `target` to `pose`; its pedestal shows when the pose allows it and passthrough is off.
    // A pose that lets the pedestal show was published from the model's spawn pose on the
    // publisher, whose slot may be another one here: the model goes to `spawnPosition`, its own
    // slot on this headset and above its own pedestal, when it has one.
    static void ApplyPose(const Pose& pose, VistriumObject& target, bool passThroughON,
                          std::optional<glm::vec3> spawnPosition = std::nullopt);

protected:
    void Awake() override;
    void OnRealtimeModelReplaced(TQXRVistriumObjectTrackerModel* previousModel,
                                 TQXRVistriumObjectTrackerModel* currentModel) override;

private:
    engine::Subscription listener;
};
