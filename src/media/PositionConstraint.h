#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// Keeps a UI object under a grabbed object: while active, the object's anchored position follows
// `source`'s place in the object's parent rectangle. A resize handle carries one, with the grab
// object as its source.
class PositionConstraint : public engine::Component {
public:
    engine::Handle<engine::SceneObject> source;
    bool constraintActive = true;

protected:
    void LateUpdate() override;
};
