/*
 * Recounts from scratch on each call, so call it again after a toggle changes.
 */
#include "src/hub/widgets/UI_ActiveToggleCounter.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

void UI_ActiveToggleCounter::CountActiveToggles() {
    int count = 0;
    // Without a holder the label reads "(0 Selected)".
    if (toggles) {
        for (auto* toggle : toggles->GetComponentsInChildren<engine::ui::Toggle>()) {
            if (toggle->IsOn()) ++count;
        }
    }
    activeCounter = count;
    if (counterLabel) counterLabel->text = "(" + std::to_string(count) + " Selected)";
}
