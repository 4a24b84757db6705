#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"

// The template parts of a course event. Completing one has no effect yet: the platform sends no
// event progress.
class UI_Event : public engine::Component {
public:
    bool eventCompleted = false;
    engine::ui::Color completedColor;
    engine::Handle<engine::SceneObject> Notice;
    engine::Handle<engine::SceneObject> RightChain;
    engine::Handle<engine::SceneObject> Completion;

    // Bound to the event's button; does nothing.
    void CompleteEvent() {}
};
