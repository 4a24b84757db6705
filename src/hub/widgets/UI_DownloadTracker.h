#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The template parts of a download's progress display; it has no behaviour of its own.
class UI_DownloadTracker : public engine::Component {
public:
    engine::Handle<engine::SceneObject> installButton;
    engine::Handle<engine::SceneObject> downloadTracker;
    engine::Handle<engine::SceneObject> downloadingModeMessage;
    engine::Handle<engine::ui::Image> Fill;
    engine::Handle<engine::ui::Text> Percentage;
};
