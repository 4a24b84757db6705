/*
 * Lets a listing card be duplicated: the copy takes over the handles as they stand, and the clone
 * map is then given each of them to redirect.
 */
#include "src/hub/listings/UI_HubCard.h"

#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_KELBCompatibility.h"
#include "src/hub/permissions/UI_PermissionsAccess.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

std::unique_ptr<engine::Component> UI_HubCard::Clone() const {
    return std::make_unique<UI_HubCard>(*this);
}

// A handle added to the class needs a line here too, or the copy keeps the value taken from its
// source card.
void UI_HubCard::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(cardTitle);
    map.Repoint(companyName);
    map.Repoint(cardType);
    map.Repoint(appIcon);
    map.Repoint(previewImage);
    map.Repoint(companyIcon);
    map.Repoint(clickEvent);
    map.Repoint(classificationBackground);
    map.Repoint(classificationText);
    map.Repoint(permissionsAccess);
    map.Repoint(kelbCompatibility);
    map.Repoint(versionDropdown);
    map.Repoint(sandboxBanner);
}
