#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

// Keeps a panel at the head's height (never below limitYLow) and turned to the head's heading,
// eased each frame by frame time × the speed of each (not clamped).
class ORVELSoftCameraLock : public engine::Component {
public:
    engine::Handle<engine::xr::Camera> trackedCamera;
    bool verticalTracking = false;
    float verticalTrackedSpeed = 1.0f;
    bool horizontalTracking = false;
    float horizontalTrackedSpeed = 1.0f;
    float limitYLow = 0.0f;
    float yPosition = 0.0f;
    float newVertSpeed = 0.0f;
    float newHoriSpeed = 0.0f;

    void SetVerticalTracking(bool state) { verticalTracking = state; }
    void SetHorizontalTracking(bool state) { horizontalTracking = state; }

protected:
    void Update() override;
};
