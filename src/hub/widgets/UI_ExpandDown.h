#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>

// An expand-and-collapse section: a button with an arrow icon that shows or hides `content`.
class UI_ExpandDown : public engine::Component {
public:
    // Has a child "Icon" image.
    engine::Handle<engine::SceneObject> expandButton;
    std::shared_ptr<engine::ui::Sprite> expandArrowUp;
    std::shared_ptr<engine::ui::Sprite> expandArrowDown;
    engine::Handle<engine::SceneObject> content;
    // May be absent.
    engine::Handle<engine::SceneObject> collapsedLabel;

    // Flips `content` (and `collapsedLabel`) and swaps the arrow.
    void ToggleExpanding();
};
