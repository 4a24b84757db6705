#pragma once

#include "src/hub/data/TQHubData.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"
#include "src/hub/permissions/UI_PermissionsRow.h"

#include "engine/av/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>
#include <vector>

// A permissions table: a grid of audiences by rights with an access level per audience and, in
// environments whose user type contains "cui", a block of marking rows (distribution statement,
// classification, data rights, limited dissemination, point of contact, controlling agencies).
// One sits in the browser's permissions table, one in the details page's right pane.
class UI_PermissionPopulate : public engine::Component {
public:
    std::shared_ptr<engine::ui::Sprite> spriteNone;
    std::shared_ptr<engine::ui::Sprite> spriteLimited;
    std::shared_ptr<engine::ui::Sprite> spriteAll;
    engine::Handle<engine::ui::RawImage> profilePicture;
    std::vector<engine::Handle<UI_PermissionsLabel>> permissionsLabels;
    std::vector<engine::Handle<UI_PermissionsRow>> permissionsRows;
    // Marking rows; each text sits in its row object, its parent.
    engine::Handle<engine::ui::Text> distributionStatement;
    engine::Handle<engine::ui::Text> permissions;
    engine::Handle<engine::ui::Text> ldc;
    engine::Handle<engine::ui::Text> controlledBy;
    engine::Handle<engine::ui::Text> classification;
    engine::Handle<engine::ui::Text> createdBy;
    engine::Handle<engine::ui::Text> poc;
    engine::Handle<engine::ui::Text> handle;
    engine::Handle<engine::ui::Text> groupAccess;
    engine::Handle<engine::SceneObject> Details;
    engine::Handle<engine::SceneObject> ShowDetailsButton;
    engine::Handle<engine::SceneObject> HideDetailsButton;

    // The signed-in user's picture (Communications::Connection::userProfile), or none.
    static std::shared_ptr<engine::av::Texture> UserPicture();

    // Fills the table from one asset's permissions; `creatorHandle` names the creator.
    void PopulateTable(const TQHubData::TQPermission& p, const std::string& creatorHandle);
    // Every label at "None" in red with its group icon; every cell hidden.
    void ResetTable();
    // Shows the cell of `groupName` in the row of `permissionName`, when both exist.
    void TogglePermission(const std::string& groupName, const std::string& permissionName);
    // Level 5 reads "All", below 1 "None" (red), anything else "Limited".
    void SetGroupPermissionLevel(const std::string& groupName, int accessLevel);

protected:
    void Start() override;

private:
    void FillMarkings(const TQHubData::TQPermission& p);
};
