#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The template parts of an app's install area; it has no behaviour of its own.
class UI_Install : public engine::Component {
public:
    engine::Handle<engine::ui::Text> versionNumber;
    engine::Handle<engine::ui::Button> installButton;
    engine::Handle<engine::ui::RawImage> deviceIcon;
    engine::Handle<engine::SceneObject> downloadError;
};
