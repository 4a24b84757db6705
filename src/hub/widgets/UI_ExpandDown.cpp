/*
 * Each part is flipped from its own current state, so content, arrow and label stay in step only
 * if they start out matching.
 */
#include "src/hub/widgets/UI_ExpandDown.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

void UI_ExpandDown::ToggleExpanding() {
    if (content) content->SetActive(!content->ActiveSelf());
    engine::SceneObject* icon = expandButton ? expandButton->FindChild("Icon") : nullptr;
    if (auto* image = icon ? icon->GetComponent<engine::ui::Image>() : nullptr) {
        // A sprite that is neither arrow becomes the up arrow.
        image->sprite = image->sprite == expandArrowUp ? expandArrowDown : expandArrowUp;
    }
    if (collapsedLabel) collapsedLabel->SetActive(!collapsedLabel->ActiveSelf());
}
