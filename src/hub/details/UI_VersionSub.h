#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string>

// One version's row of the version tree; the row object also carries a toggle.
class UI_VersionSub : public engine::Component {
public:
    engine::Handle<engine::ui::Image> orgIcon;
    engine::Handle<engine::ui::Image> versionBranch;
    engine::Handle<engine::ui::Image> remixIcon;
    engine::Handle<engine::ui::Text> versionNumber;
    engine::Handle<engine::ui::Image> environmentIcon;
    engine::Handle<engine::ui::Text> versionTitle;
    // Its parent object is the status area that replaces the title.
    engine::Handle<engine::ui::Text> versionStatus;
    engine::Handle<engine::SceneObject> disabledToggle;
    // The version's listing id.
    std::string listingId;
};
