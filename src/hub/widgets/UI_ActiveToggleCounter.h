#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// A selection counter: how many of the shown toggles under `toggles` are on.
class UI_ActiveToggleCounter : public engine::Component {
public:
    engine::Handle<engine::SceneObject> toggles;
    engine::Handle<engine::ui::Text> counterLabel;
    int activeCounter = 0;

    // Counts the toggles that are on (the object itself included) and writes "(N Selected)".
    void CountActiveToggles();
};
