#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// The passthrough switch: shown on its first frame exactly when Vistrium's manager allows
// passthrough. A toggle flips the manager's PassThroughON and makes everything follow the new
// state: the environment's fade, the user's avatar's "Fade", and the pedestals of the active
// models (a pedestal the model space has hidden stays hidden and only gets the animator value).
// While passthrough is on the head camera clears to transparent, so that the real room shows
// wherever the scene leaves the view uncovered.
class TQXRTogglePassthrough : public engine::Component {
public:
    static constexpr const char* FADE = "Fade";
    static constexpr const char* REALTIME_OBJECT = "Realtime";
    static constexpr const char* AVATAR_OBJECT = "Avatar";

    // The avatar found by the last toggle.
    engine::Handle<engine::SceneObject> foundAvatar;

    void TogglePassthrough();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;

private:
    // The room's own avatar while a room object exists (none before joining), else the scene's
    // active "Avatar".
    engine::SceneObject* FindAvatar() const;
};
