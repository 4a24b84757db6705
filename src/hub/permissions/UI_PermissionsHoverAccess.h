#pragma once

#include "src/hub/data/TQHubData.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"

#include "engine/av/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The hover tip of an open listing's access badge: the user's picture and one level icon per
// audience.
class UI_PermissionsHoverAccess : public engine::Component {
public:
    // Where the signed-in user's picture comes from (the sign-in component's picture); none
    // leaves the tip's picture as it is.
    static inline std::function<std::shared_ptr<engine::av::Texture>()> profilePictureSource;

    engine::Handle<engine::ui::RawImage> profilePicture;
    std::shared_ptr<engine::ui::Sprite> spriteNone;
    std::shared_ptr<engine::ui::Sprite> spriteLimited;
    std::shared_ptr<engine::ui::Sprite> spriteAll;
    std::shared_ptr<engine::ui::Sprite> spriteCompany;
    std::shared_ptr<engine::ui::Sprite> spritePartners;
    std::shared_ptr<engine::ui::Sprite> spriteGov;
    std::shared_ptr<engine::ui::Sprite> spriteContractors;
    std::vector<engine::Handle<UI_PermissionsLabel>> permissionsLabels;

    void SetPermissions(const TQHubData::List<TQHubData::TQAccessRights>& rights);
    // Level 5 shows spriteAll, below 1 spriteNone, else spriteLimited, always in teal.
    void SetGroupPermissionLevel(const std::string& groupName, int accessLevel);

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
