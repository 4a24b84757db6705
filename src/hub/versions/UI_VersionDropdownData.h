#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <string>

// One version of the card's version list. The row template carries one as a component; the
// list itself keeps plain `Record`s, one per option, and copies each into its row.
class UI_VersionDropdownData : public engine::Component {
public:
    struct Record {
        bool isRemix = false;
        // The version's state chip; "" when the thread has no state rules.
        std::string environmentType;
        // "Original" or the version name.
        std::string versionTitle;
        TQHubData::TQThread thread;

        Record() = default;
        Record(bool isRemix, std::string environmentType, std::string versionTitle,
               TQHubData::TQThread thread);
        explicit Record(TQHubData::TQThread thread);
    };

    bool isRemix = false;
    std::string environmentType;
    std::string versionTitle;
    // The row's disabled overlay (set in the row template).
    engine::Handle<engine::SceneObject> disabledToggle;
    TQHubData::TQThread thread;

    void CopyFrom(const Record& record);
};
