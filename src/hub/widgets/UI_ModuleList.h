#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// A course's module list: its link line reaches further down when the last entry is a
// sub-module.
class UI_ModuleList : public engine::Component {
public:
    // Carries a rectangle layout.
    engine::Handle<engine::SceneObject> linkLine;

    static constexpr float SUB_MODULE_BOTTOM = 315.0f;
    static constexpr float MODULE_BOTTOM = 200.0f;

protected:
    // A list without entries leaves the line as it is.
    void Update() override;
};
