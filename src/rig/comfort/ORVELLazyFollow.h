#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Eases an object toward a target each frame: the flagged position axes are copied from the
// target into the position being approached (the others keep what they hold, 0 at first), and the
// object moves along the spherical interpolation toward it by frame time × followSpeed (at most
// all the way). With followRotation, the flagged Euler angles of the target are copied in the
// same way into the rotation being approached, and the object turns toward it; until a flag
// has copied anything the rotation is left alone.
class ORVELLazyFollow : public engine::Component {
public:
    engine::Handle<engine::SceneObject> followTarget;
    float followSpeed = 1.0f;
    bool followPosition = false;
    bool xPosition = false;
    bool yPosition = false;
    bool zPosition = false;
    bool followRotation = false;
    bool xRotation = false;
    bool yRotation = false;
    bool zRotation = false;
    glm::vec3 newPositionTransforms{0.0f};
    // All four components 0 until a rotation flag copies the target's angles.
    glm::quat newRotationTransforms{0.0f, 0.0f, 0.0f, 0.0f};

    // Puts the object at what it approaches at once.
    void JumpToTarget();

protected:
    void Update() override;

private:
    void CopyFromTarget();

    glm::vec3 followedAngles{0.0f};
};
