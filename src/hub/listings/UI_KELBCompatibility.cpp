/*
 * Switches a card's badge between its compatible and incompatible sprite and text, and shows or
 * hides its hover tip, skipping a part whose handle is empty.
 */
#include "src/hub/listings/UI_KELBCompatibility.h"

#include "engine/core/CloneMap.h"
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

std::unique_ptr<engine::Component> UI_KELBCompatibility::Clone() const {
    return std::make_unique<UI_KELBCompatibility>(*this);
}

// The copied handles still name the source card's parts until the map swaps them.
void UI_KELBCompatibility::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(icon);
    map.Repoint(hoverTip);
    map.Repoint(compatibilityText);
}
