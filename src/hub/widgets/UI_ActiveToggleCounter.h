#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

// A selection counter: how many of the shown toggles under `toggles` are on.
class UI_ActiveToggleCounter : public engine::Component {
public:
    engine::Handle<engine::SceneObject> toggles;
    engine::Handle<engine::ui::Text> counterLabel;
    int activeCounter = 0;

    // Counts the toggles that are on (the object itself included) and writes "(N Selected)".
    void CountActiveToggles();
};
