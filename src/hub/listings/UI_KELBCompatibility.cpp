/*
 * Switches the badge's icon and tip text together for a compatibility result, and shows or hides
 * the tip on hover; a part whose handle is empty is skipped.
 */
#include "src/hub/listings/UI_KELBCompatibility.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

void UI_KELBCompatibility::SetCompatibility(bool compatible) {
    if (icon) icon->sprite = compatible ? compatibleSprite : incompatibleSprite;
    if (compatibilityText) compatibilityText->text = compatible ? COMPATIBLE : INCOMPATIBLE;
}

void UI_KELBCompatibility::showTip() {
    if (hoverTip) hoverTip->SetActive(true);
}

void UI_KELBCompatibility::hideTip() {
    if (hoverTip) hoverTip->SetActive(false);
}
