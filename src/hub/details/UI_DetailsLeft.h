#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The details page's left pane: the about block of an original version or the version block of
// a later one, the comparison tables and the services-used panel.
class UI_DetailsLeft : public engine::Component {
public:
    engine::Handle<engine::SceneObject> detailsAbout;
    engine::Handle<engine::ui::Text> aboutText;
    engine::Handle<engine::SceneObject> aboutWarnings;
    engine::Handle<engine::SceneObject> detailsVersion;
    engine::Handle<engine::ui::Text> versionNameText;
    engine::Handle<engine::ui::Text> versionInfoText;
    engine::Handle<engine::SceneObject> comparisonTableModel;
    engine::Handle<engine::SceneObject> comparisonTableVideo;
    engine::Handle<engine::SceneObject> versionWarnings;
    engine::Handle<engine::SceneObject> detailsServices;
};
