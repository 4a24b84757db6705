#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The template parts of an asset filter. Filtering is the browser's search (the type strip), so
// the filter itself does nothing.
class UI_FilterAssets : public engine::Component {
public:
    engine::Handle<engine::SceneObject> contentToFilter;
    engine::Handle<engine::SceneObject> _contentToFilter;
    engine::Handle<engine::SceneObject> filter;
    engine::Handle<engine::ui::Toggle> currentToggle;

    // Bound to the filter's toggles; does nothing.
    static void FilterShownAssets() {}
};
