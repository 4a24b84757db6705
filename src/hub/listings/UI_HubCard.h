#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>

class UI_CardType;
class UI_KELBCompatibility;
class UI_PermissionsAccess;
class UI_VersionDropdown;

// The parts of a listing card, set by the card template; UI_HubListings_V2::PopulateCard fills
// them. Both icon holders hold a child "Image" (a sprite) and a child "RawImage" (a picture).
class UI_HubCard : public engine::Component {
public:
    engine::Handle<engine::ui::Text> cardTitle;
    engine::Handle<engine::ui::Text> companyName;
    engine::Handle<UI_CardType> cardType;
    engine::Handle<engine::SceneObject> appIcon;
    engine::Handle<engine::SceneObject> previewImage;
    engine::Handle<engine::ui::RawImage> companyIcon;
    engine::Handle<engine::ui::Button> clickEvent;
    engine::Handle<engine::ui::Image> classificationBackground;
    engine::Handle<engine::ui::Text> classificationText;
    engine::Handle<UI_PermissionsAccess> permissionsAccess;
    engine::Handle<UI_KELBCompatibility> kelbCompatibility;
    engine::Handle<UI_VersionDropdown> versionDropdown;
    engine::Handle<engine::SceneObject> sandboxBanner;

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
