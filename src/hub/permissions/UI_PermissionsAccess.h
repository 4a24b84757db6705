#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <functional>
#include <memory>
#include <string>

// A card's access badge: a key for a listing the user may open, a lock otherwise, with its hover
// tip; a click fetches the asset's permissions for the browser's permissions table.
class UI_PermissionsAccess : public engine::Component {
public:
    // Fills the browser's permissions table from an answer; set by the table when it exists.
    static inline std::function<void(engine::SceneObject& table, const TQHubData::TQPermission&)>
        populateTable;

    // Makes a tip under the badge, hidden. A card shows its tip only when hovered, and few of a
    // page's cards ever are: each tip is made on its card's first hover that needs it.
    using TipMaker = engine::SceneObject& (*)(engine::SceneObject& badge);

    engine::Handle<engine::ui::Image> icon;
    std::shared_ptr<engine::ui::Sprite> keySprite;
    std::shared_ptr<engine::ui::Sprite> lockSprite;
    TipMaker makeTipAccess = nullptr;
    TipMaker makeTipNoAccess = nullptr;
    // The tips once made (none before the first hover that shows them).
    engine::Handle<engine::SceneObject> hoverTipAccess;
    engine::Handle<engine::SceneObject> hoverTipNoAccess;
    bool hasAccess = false;

    // Chooses icon and tip for the listing and makes the badge's click open its permissions.
    void SetAccess(std::shared_ptr<const TQHubData::TQListing> l);
    void showTip();
    void hideTip();
    // The tip a hover shows for the listing set, made on its first use; none before SetAccess.
    engine::SceneObject* TipToShow();
    // The asset-permissions request; on success PopulatePermissionTable.
    static engine::Routine<> GetPermissionTable(std::string assetId, std::string groupId);
    // Starts GetPermissionTable on `owner`: the badge for its own click, the browser for a
    // locked card's click (so that clearing the cards cancels it). The browser has one table, so
    // the newest request of any badge or locked card is the one that fills it.
    static void OpenPermissionTable(engine::Component& owner, std::string assetId,
                                    std::string groupId);
    static void PopulatePermissionTable(const TQHubData::TQPermission& p);

protected:
    void Start() override;

private:
    static inline engine::LatestWins tableFetch;
    enum class Tip { None, Access, NoAccess };
    Tip tipToShow = Tip::None;
    // The listing whose rights the access tip shows, kept for a tip made after the fill.
    std::shared_ptr<const TQHubData::TQListing> listing;
    engine::SceneObject* MadeTip() const;
    void FillAccessTip();

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
