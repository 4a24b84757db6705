#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <glm/vec2.hpp>

#include <optional>
#include <string>
#include <vector>

class ImageToggle;

// The image gallery of the listing details page: a scrollable row of preview toggles, one per
// image id, and one large display that shows the preview whose toggle is on. Thumbnails are
// square, other previews 16:9. Pictures come through UI_ImageLoader; a preview counts as loaded
// once its raw image has a texture.
class UI_ImageCarousel : public engine::Component {
public:
    static constexpr glm::vec2 THUMBNAIL_PREVIEW_SIZE{215.0f, 215.0f};
    static constexpr glm::vec2 IMAGE_PREVIEW_SIZE{412.4445f, 232.0f};
    static constexpr glm::vec2 THUMBNAIL_DISPLAY_SIZE{850.0f, 850.0f};
    static constexpr glm::vec2 IMAGE_DISPLAY_SIZE{1600.0f, 900.0f};

    // Scene-set parts.
    engine::Handle<engine::ui::RawImage> displayImage;
    // Holds the previews' toggle group; its first child is the first preview.
    engine::Handle<engine::SceneObject> toggleGroup;
    // The preview template (inactive); copies go under its parent, before it.
    engine::Handle<engine::SceneObject> toggle;
    // The template's factory: copying the template instantiates it.
    std::string togglePrefab = "Prefabs/UI_ImagePreview";
    engine::Handle<engine::ui::Scrollbar> scrollBar;
    // The previews made since the last clear, in creation order; absent until the first one.
    std::optional<std::vector<engine::Handle<ImageToggle>>> toggleList;

    // Adds one preview of image `imageId`, selected when `isOn`; `thumbnail` makes it square.
    // A selected preview is shown in the display once its picture has loaded.
    void CreatePreviewImage(const std::string& imageId, bool isOn, bool thumbnail);
    // Removes every preview and empties the display; nothing before the first preview.
    void ClearPreviewImages();
    // Shows the preview that is on, sized by its kind. With no preview on the display stays.
    void SetDisplayImage();
    // Once the first preview has loaded, selects it and scrolls to the start.
    void ResetSelection();

    engine::Routine<> SetDisplayAfterLoad(engine::Handle<engine::ui::RawImage> image);
    engine::Routine<> SetFirstImage();
};
