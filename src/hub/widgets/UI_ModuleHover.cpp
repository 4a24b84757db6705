/*
 * Paints a module in one of two looks. Both hover handlers go through Apply, which assigns every
 * value outright instead of flipping it, so a repeated enter or exit changes nothing further.
 */
#include "src/hub/widgets/UI_ModuleHover.h"

#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"

void UI_ModuleHover::EnterHover() {
    Apply(Look::Hover);
}

void UI_ModuleHover::ExitHover() {
    Apply(Look::Default);
}

// Each handle is tested on its own, so a module without a lock outline or type background still
// gets its other parts recoloured.
void UI_ModuleHover::Apply(Look look) {
    const bool hover = look == Look::Hover;
    if (module) {
        module->sprite = hover ? hoverModuleBackground : defaultModuleBackground;
        module->color = hover ? hoverModuleBackgroundColor : defaultModuleBackgroundColor;
    }
    for (const auto& text : texts) {
        if (text) text->color = hover ? hoverTextColor : defaultTextColor;
    }
    for (const auto& icon : icons) {
        if (icon) icon->color = hover ? hoverIconColor : defaultIconColor;
    }
    if (typeBackground) {
        typeBackground->sprite = hover ? hoverTypeBackground : defaultTypeBackground;
        typeBackground->color = hover ? hoverTypeBackgroundColor : defaultTypeBackgroundColor;
    }
    if (lockOutline)
        lockOutline->effectColor = hover ? hoverLockOutlineColor : defaultLockOutlineColor;
}
