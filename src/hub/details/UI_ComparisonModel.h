#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string>

// The left pane's table of a model version against the original version of its asset.
class UI_ComparisonModel : public engine::Component {
public:
    engine::Handle<engine::ui::Text> versionLeftText, polyCountLeftText, texturesLeftText,
        animationsLeftText;
    engine::Handle<engine::ui::Text> versionRightText, polyCountRightText, texturesRightText,
        animationsRightText;

    // Fills the table from `details` and its `originalDetails` (a version without an original
    // compares with an empty one).
    void PopulateTable(const TQHubData::TQDetails& details);

    // The right column's title: `versionName` + " - " + "V " or "v" + `versionLabel`. "V " when
    // every part of the label after the first is exactly "0" (or there is none).
    static std::string VersionTitle(const TQHubData::TQDetails& details);
};
