/*
 * Fills the access tip: SetPermissions refreshes the picture, then passes each audience's level to
 * SetGroupPermissionLevel, which finds the label by name and sets its icons.
 */
#include "src/hub/permissions/UI_PermissionsHoverAccess.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace {
const engine::ui::Color TEAL = engine::ui::Color::FromBytes(0, 187, 201);
}

void UI_PermissionsHoverAccess::SetPermissions(
    const TQHubData::List<TQHubData::TQAccessRights>& rights) {
    if (profilePictureSource && profilePicture) {
        // A source that has no picture yet leaves the current texture in place.
        if (auto texture = profilePictureSource()) profilePicture->texture = texture;
    }
    // Without a list the labels keep what they showed; with one, only the audiences it names
    // change.
    if (!rights) return;
    for (const auto& entry : *rights) {
        SetGroupPermissionLevel(TQHubData::TextOr(entry.audience_desc), entry.access_right_level);
    }
}

void UI_PermissionsHoverAccess::SetGroupPermissionLevel(const std::string& groupName,
                                                        int accessLevel) {
    UI_PermissionsLabel* label = UI_PermissionsLabel::Find(permissionsLabels, groupName);
    if (label == nullptr) return;
    UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
    // With no browser alive the label gets the icon for false.
    label->SetGroupIcon(browser != nullptr && browser->IsGov);
    if (engine::ui::Image* status = label->labelStatus.Get()) {
        status->color = TEAL;
        // Level 5 gives spriteAll, 0 spriteNone and 3 spriteLimited; 6 is limited too, as only
        // exactly 5 means all.
        status->sprite = accessLevel == 5  ? spriteAll
                         : accessLevel < 1 ? spriteNone
                                           : spriteLimited;
    }
}

std::unique_ptr<engine::Component> UI_PermissionsHoverAccess::Clone() const {
    return std::make_unique<UI_PermissionsHoverAccess>(*this);
}

void UI_PermissionsHoverAccess::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(profilePicture);
    map.Repoint(permissionsLabels);
}
