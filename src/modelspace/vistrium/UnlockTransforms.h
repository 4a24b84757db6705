#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Switches a child model between turning by this object's rotary knob and free grabbing, and
// puts it back where it stood on this component's first frame.
class UnlockTransforms : public engine::Component {
public:
    engine::Handle<engine::SceneObject> childModel;
    glm::vec3 childModelStartPosition{0.0f};
    glm::quat childModelStartRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 childModelStartScale{1.0f};

    // The knob off, the child model's grab on.
    void EnableGrabbing();
    // The child model back to its pose of the first frame (left where it is before that), the
    // knob at the middle of its range and on again, the grab off.
    void ResetModel();

protected:
    void Start() override;

private:
    bool startTaken = false;
};
