#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>
#include <vector>

class UI_DetailsRight;

// The details page's version tree: one block per major version of the listing's asset, one row
// per version in it, the shown version's row on. Selecting another row opens that version on
// the page and leaves the tree as it is.
class UI_VersionTree : public engine::Component {
public:
    // The templates of a block and of a row; copies of blocks go under `versionParent`.
    std::string mainVersion = "Prefabs/UI_VersionMain";
    std::string subVersion = "Prefabs/UI_VersionSub";
    engine::Handle<engine::SceneObject> versionParent;
    // The blocks of the last build.
    std::vector<engine::Handle<engine::SceneObject>> mainVersions;
    // Branch sprites of a block's first and last row; set on the first frame.
    std::shared_ptr<engine::ui::Sprite> startSprite;
    std::shared_ptr<engine::ui::Sprite> endSprite;

    // Rebuilds the tree. Building sets no toggle through its change event, so it opens nothing.
    void CreateVersionTree(const std::vector<TQHubData::TQVersion>& versions,
                           const std::string& currentListingID, UI_DetailsRight& detailsRight);
    engine::SceneObject* CreateMainVersion(const TQHubData::TQVersion& v,
                                           const std::string& currentListingID,
                                           UI_DetailsRight& detailsRight);
    engine::SceneObject* CreateSubVersion(const TQHubData::TQThread& t,
                                          engine::SceneObject& versionHolder, bool selected,
                                          UI_DetailsRight& detailsRight);
    // A row's toggle action: a row turned on opens its version on the details page, whose
    // newest opening wins.
    void SetVersionSelection(engine::SceneObject& selectedObject);

    // The sprites a branch image may show, looked up from the browser's sheet.
    void EnsureSprites();

protected:
    void Start() override;
};
