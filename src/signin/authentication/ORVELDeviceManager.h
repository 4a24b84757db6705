#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// Adapts the sign-in scene to the device it runs on. On the desktop (no head tracking) it
// centres the sign-in panel, fades the view in at once and hides the controllers; on a headset
// it leaves the scene as it is.
class ORVELDeviceManager : public engine::Component {
public:
    enum class DeviceType : int { XR = 0, Desktop = 1 };

    DeviceType deviceType = DeviceType::Desktop;
    // The sign-in panel, placed by its rect transform.
    engine::Handle<engine::SceneObject> authenticationUI;
    // Carries ORVELVignette and its animator.
    engine::Handle<engine::SceneObject> vignette;
    engine::Handle<engine::SceneObject> leftController;
    engine::Handle<engine::SceneObject> rightController;

protected:
    void Start() override;
};
