/*
 * Gives toggles their chosen or plain look by overwriting normalColor in their colour block. No
 * separate flag is kept: in a group, a normalColor equal to selectedColor is what marks a toggle
 * as already styled.
 */
#include "src/hub/widgets/UI_SelectedStyleSwap.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

// The same colour within a squared distance of 1e-10.
bool SameColor(const engine::ui::Color& a, const engine::ui::Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // One colour step of 1/255 in a single channel gives about 0.000015, far above the limit, so
    // only rounding differences pass as equal.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

}  // namespace

void UI_SelectedStyleSwap::SetIconColor(engine::ui::Toggle& toggle, engine::ui::Color color) const {
    if (!usingIcon) return;
    engine::SceneObject* icon = toggle.Owner().FindChild("Icon");
    if (auto* image = icon ? icon->GetComponent<engine::ui::Image>() : nullptr)
        image->color = color;
}

void UI_SelectedStyleSwap::SetSelectedState(engine::SceneObject& selectedObject) {
    auto* selected = selectedObject.GetComponent<engine::ui::Toggle>();
    if (selected == nullptr) return;
    if (!toggleGroup) {
        if (selected->IsOn()) {
            selected->colors.normalColor = selected->colors.selectedColor;
            SetIconColor(*selected, iconSelectedColor);
        } else {
            selected->colors.normalColor = toggleNormalColor;
            SetIconColor(*selected, iconNormalColor);
        }
        return;
    }
    // The toggle already has the selected look, so this is a repeated choice: it is undone only if
    // its group allows switching off.
    if (SameColor(selected->colors.normalColor, selected->colors.selectedColor)) {
        engine::ui::ToggleGroup* group = selected->Group();
        if (group == nullptr || !group->allowSwitchOff) return;
        selected->colors.normalColor = toggleNormalColor;
        SetIconColor(*selected, iconNormalColor);
        return;
    }
    // Copied before the loop, which may overwrite this very block. Toggles that are off take the
    // whole copy, not just its normal colour.
    const engine::ui::ColorBlock before = selected->colors;
    for (auto* toggle : Owner().GetComponentsInChildren<engine::ui::Toggle>()) {
        if (toggle->IsOn()) {
            toggle->colors.normalColor = toggle->colors.selectedColor;
            SetIconColor(*toggle, iconSelectedColor);
        } else {
            toggle->colors = before;
            SetIconColor(*toggle, iconNormalColor);
        }
    }
}
