#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"
#include "engine/xr/Forward.h"

// The environment's fade, which lets the real room show through, and the headset's camera feed.
class VistriumFade : public engine::Component {
public:
    static constexpr const char* FADE = "Fade";

    // The environment's animator, with the bool "Fade".
    engine::Handle<engine::ui::Animator> vistriumEnvironment;
    engine::Handle<engine::xr::CameraFeedManager> cameraManager;
    // Held for the scene; nothing here reads them.
    engine::Handle<engine::SceneObject> turn;
    engine::Handle<engine::SceneObject> locomotion;
    engine::Handle<engine::SceneObject> teleport;
    engine::Handle<engine::SceneObject> collision;

    // Flips the environment's "Fade".
    void setFade();
    // Sets the environment's "Fade"; what the passthrough switch uses.
    void FadeTo(bool faded);
    // Switches the camera feed on when it is not live, off when it is.
    void setAR();

    void DescribeState(nlohmann::json& state) const override;
};
