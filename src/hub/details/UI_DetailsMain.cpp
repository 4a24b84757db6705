/*
 * Connects the main pane's image handles to the image loader and the type sprites, and finds the
 * media areas through the parents of their images.
 */
#include "src/hub/details/UI_DetailsMain.h"

#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/UI_CardTypeSprites.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

void UI_DetailsMain::SetOrgIcon(const std::string& orgId) {
    UI_ImageLoader::PopulateImage(orgId, orgIcon.Get());
}

void UI_DetailsMain::SetDisplayImageId(const std::string& imageId) {
    UI_ImageLoader::PopulateImage(imageId, displayImage.Get());
}

// Returns the sprite and leaves DisplayIcon as it is; the caller has to assign the result.
std::shared_ptr<engine::ui::Sprite> UI_DetailsMain::SetDisplayIcon(const std::string& type) {
    return UI_CardTypeSprites::GetCardSprite(type);
}

// Gives null while the icon is not set, so callers have to test the result.
engine::SceneObject* UI_DetailsMain::PlaceholderArea() const {
    return DisplayIcon ? DisplayIcon->Owner().Parent() : nullptr;
}

engine::SceneObject* UI_DetailsMain::PictureArea() const {
    return displayImage ? displayImage->Owner().Parent() : nullptr;
}
