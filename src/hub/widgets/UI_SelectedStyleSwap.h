#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

// Swaps a toggle's plain colour (and its "Icon" child's colour) between its normal and
// selected look as it is chosen, alone or within a toggle group.
class UI_SelectedStyleSwap : public engine::Component {
public:
    // May be absent.
    engine::Handle<engine::ui::ToggleGroup> toggleGroup;
    bool usingIcon = true;
    engine::ui::Color iconNormalColor;
    engine::ui::Color iconSelectedColor;
    engine::ui::Color toggleNormalColor;

    void SetSelectedState(engine::SceneObject& selectedObject);

private:
    void SetIconColor(engine::ui::Toggle& toggle, engine::ui::Color color) const;
};
