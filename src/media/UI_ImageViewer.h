#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <functional>
#include <string>

namespace engine::ui {
class RawImage;
}

// The image viewer the details page opens its picture in. The viewer and its window come with
// the media viewers; until then it keeps what it was asked to show.
class UI_ImageViewer : public engine::Component {
public:
    // Where a pop-out image window is opened; none logs that pop-outs are not available yet.
    static inline std::function<void(const std::string& title, engine::ui::RawImage* image)>
        openPopout;

    std::string popoutTitle;
    engine::Handle<engine::ui::RawImage> popoutImage;
    int popoutCount = 0;

    // Opens a pop-out window titled `title` showing `image`'s picture.
    void CreatePopoutImage(const std::string& title, engine::ui::RawImage* image);
};
