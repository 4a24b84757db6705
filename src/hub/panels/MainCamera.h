#pragma once

#include "engine/core/Component.h"

// Stand-ins until the XR rig exists: the main camera (the user's head) and the tracking origin
// that holds it. The panel registry places panels from the camera's pose and reads its height as
// the camera's position in the origin's space.
class TrackingOrigin : public engine::Component {};

class MainCamera : public engine::Component {
public:
    // The first live main camera of the world, or none.
    static MainCamera* Current();
    // The tracking origin above this camera, or none.
    TrackingOrigin* Origin() const;
};
