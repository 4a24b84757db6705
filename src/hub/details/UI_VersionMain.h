#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <vector>

// One major version's block of the version tree: its icon and its rows.
class UI_VersionMain : public engine::Component {
public:
    engine::Handle<engine::ui::RawImage> versionIcon;
    // Where the block's rows go.
    engine::Handle<engine::SceneObject> versions;
    // The block's rows, in order.
    std::vector<engine::Handle<engine::SceneObject>> subVersions;
};
