#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>

class UI_AssetType;
class UI_AudioPlayer;
class UI_ImageViewer;
class UI_VideoPlayer;

// The details page's main pane: title, company, date, type and the media area.
class UI_DetailsMain : public engine::Component {
public:
    engine::Handle<engine::ui::RawImage> orgIcon;
    std::string orgIconId;
    engine::Handle<engine::ui::Text> listingName;
    engine::Handle<engine::ui::Text> orgName;
    engine::Handle<engine::ui::Text> dateText;
    // The type placeholder icon; its parent object is the placeholder area.
    engine::Handle<engine::ui::Image> DisplayIcon;
    engine::Handle<UI_AssetType> assetType;
    // The single picture (also the carousel's display); its parent object is the picture area.
    engine::Handle<engine::ui::RawImage> displayImage;
    engine::Handle<engine::SceneObject> imageScrollView;
    engine::Handle<UI_VideoPlayer> videoPlayer;
    engine::Handle<UI_AudioPlayer> audioPlayer;
    engine::Handle<UI_ImageViewer> imagePlayer;
    engine::Handle<engine::SceneObject> imageAsset;

    // Loads image `orgId` into orgIcon.
    void SetOrgIcon(const std::string& orgId);
    // Loads image `imageId` into displayImage.
    void SetDisplayImageId(const std::string& imageId);
    // The type icon of an asset type.
    std::shared_ptr<engine::ui::Sprite> SetDisplayIcon(const std::string& assetType);

    // The placeholder area and the picture area.
    engine::SceneObject* PlaceholderArea() const;
    engine::SceneObject* PictureArea() const;
};
