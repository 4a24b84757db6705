/*
 * Pairs a default value with a hover value for each part of a module's look. EnterHover and
 * ExitHover are the public entry points, and the private Apply takes the Look to show, so both
 * directions can share one routine.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <vector>

// The hover look of a course module: backgrounds, texts, icons and the lock outline.
class UI_ModuleHover : public engine::Component {
public:
    engine::Handle<engine::ui::Image> module;
    std::shared_ptr<engine::ui::Sprite> defaultModuleBackground, hoverModuleBackground;
    engine::ui::Color defaultModuleBackgroundColor, hoverModuleBackgroundColor;
    // The list shares one colour pair, so its entries cannot have hover colours of their own; the
    // icons below work the same way.
    std::vector<engine::Handle<engine::ui::Text>> texts;
    engine::ui::Color defaultTextColor, hoverTextColor;
    std::vector<engine::Handle<engine::ui::Image>> icons;
    engine::ui::Color defaultIconColor, hoverIconColor;
    engine::Handle<engine::ui::Image> typeBackground;
    std::shared_ptr<engine::ui::Sprite> defaultTypeBackground, hoverTypeBackground;
    engine::ui::Color defaultTypeBackgroundColor, hoverTypeBackgroundColor;
    // The outline has a colour pair but no sprites.
    engine::Handle<engine::ui::Outline> lockOutline;
    engine::ui::Color defaultLockOutlineColor, hoverLockOutlineColor;

    void EnterHover();
    void ExitHover();

private:
    enum class Look { Default, Hover };
    void Apply(Look look);
};
