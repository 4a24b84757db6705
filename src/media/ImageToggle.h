#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// One preview of the image carousel: a plain holder on the preview's toggle object.
class ImageToggle : public engine::Component {
public:
    // The preview's own object (the copy of the carousel's template).
    engine::Handle<engine::SceneObject> toggle;
    // The preview shows a listing thumbnail (square) rather than a 16:9 preview image.
    bool isThumbnail = false;
};
