#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The left pane's table of a video version against the original version of its asset.
class UI_ComparisonVideo : public engine::Component {
public:
    engine::Handle<engine::ui::Text> versionLeftText, viewsLeftText, typeLeftText;
    engine::Handle<engine::ui::Text> versionRightText, viewsRightText, typeRightText;

    // Views read "0" on both sides; this version's type is "360" for exactly "vr360", else
    // "Standard"; the original's type shows as received.
    void PopulateTable(const TQHubData::TQDetails& details);
};
