#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// Keeps a panel `depthOffset` metres in front of the head, facing along the line of sight, or
// with orbitOnly only turns it with the head's heading. Each frame eases by frame time × speed;
// the position and the orbit's angles are not clamped, so a large step overshoots.
class UI_SoftCameraLock : public engine::Component {
public:
    engine::Handle<engine::SceneObject> trackedCamera;
    float speed = 5.0f;
    float depthOffset = 1.0f;
    bool orbitOnly = false;
    float newSpeed = 0.0f;

protected:
    void Update() override;
};
