/*
 * Drives a card's access badge. SetAccess stores the listing, picks the icon and the kind of tip,
 * and rebinds the click. Showing a tip goes through TipToShow, which may make it, while hiding
 * goes through MadeTip, which only looks up an existing one. A click starts a request whose answer
 * is parsed and handed to the browser's table through populateTable. tableFetch is shared by the
 * whole class, because all badges fill that same table.
 */
#include "src/hub/permissions/UI_PermissionsAccess.h"

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/permissions/UI_PermissionsHoverAccess.h"
#include "src/hub/requests/HubRequests.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"

void UI_PermissionsAccess::SetAccess(std::shared_ptr<const TQHubData::TQListing> l) {
    if (!l) return;
    // The tip of the previous fill goes away, so a refilled card never shows both tips.
    if (engine::SceneObject* shown = MadeTip()) shown->SetActive(false);
    // MadeTip reads tipToShow, so the old tip has to be hidden before the branches below change
    // it.
    listing = std::move(l);
    if (listing->isUnlocked) {
        if (icon) icon->sprite = keySprite;
        tipToShow = Tip::Access;
        FillAccessTip();
    } else {
        if (icon) icon->sprite = lockSprite;
        tipToShow = Tip::NoAccess;
    }
    auto* trigger = Owner().GetComponent<engine::ui::EventTrigger>();
    if (trigger == nullptr) {
        engine::log::Error("The access badge has no event trigger");
        return;
    }
    // A card can be filled again, so the earlier listing's listener goes first; otherwise one
    // click would request both assets.
    trigger->Get(engine::ui::EventTriggerType::PointerClick).RemoveAllListeners();
    // The listener keeps a handle and its own copies of the ids, so it needs neither a live badge
    // nor the listing when the click comes.
    engine::Handle<UI_PermissionsAccess> self(this);
    std::string assetId = TQHubData::TextOr(listing->assetId);
    std::string groupId = TQHubData::TextOr(listing->creatorGroupId);
    trigger->AddListener(engine::ui::EventTriggerType::PointerClick, [self, assetId, groupId] {
        if (UI_PermissionsAccess* badge = self.Get()) OpenPermissionTable(*badge, assetId, groupId);
    });
}

// Does nothing until the tip exists. SetAccess calls it to refresh a tip already made, TipToShow
// to fill a new one.
void UI_PermissionsAccess::FillAccessTip() {
    if (!hoverTipAccess || !listing) return;
    if (auto* tip = hoverTipAccess->GetComponent<UI_PermissionsHoverAccess>()) {
        tip->SetPermissions(listing->accessRights);
    }
}

engine::SceneObject* UI_PermissionsAccess::MadeTip() const {
    switch (tipToShow) {
        case Tip::Access:
            return hoverTipAccess.Get();
        case Tip::NoAccess:
            return hoverTipNoAccess.Get();
        default:
            return nullptr;
    }
}

engine::SceneObject* UI_PermissionsAccess::TipToShow() {
    // A destroyed tip reads as absent and is made again here. Without a maker the result is null
    // and the hover shows nothing.
    if (tipToShow == Tip::Access && !hoverTipAccess && makeTipAccess != nullptr) {
        hoverTipAccess = &makeTipAccess(Owner());
        FillAccessTip();
    } else if (tipToShow == Tip::NoAccess && !hoverTipNoAccess && makeTipNoAccess != nullptr) {
        hoverTipNoAccess = &makeTipNoAccess(Owner());
    }
    return MadeTip();
}

void UI_PermissionsAccess::Start() {
    if (engine::SceneObject* shown = MadeTip()) shown->SetActive(false);
}

void UI_PermissionsAccess::showTip() {
    if (engine::SceneObject* tip = TipToShow()) tip->SetActive(true);
}

void UI_PermissionsAccess::hideTip() {
    if (engine::SceneObject* shown = MadeTip()) shown->SetActive(false);
}

void UI_PermissionsAccess::OpenPermissionTable(engine::Component& owner, std::string assetId,
                                               std::string groupId) {
    tableFetch.Start(owner, GetPermissionTable(std::move(assetId), std::move(groupId)));
}

engine::Routine<> UI_PermissionsAccess::GetPermissionTable(std::string assetId,
                                                           std::string groupId) {
    engine::net::HttpResponse answer =
        co_await HubRequests::Send(HubRequests::AssetPermissionsUrl(assetId, groupId));
    // A failed request or an unreadable answer is logged and ends the routine, leaving the table
    // as it was.
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    auto permission = HubRecordReader::ReadText<TQHubData::TQPermission>(answer.text);
    if (!permission) {
        engine::log::Error(": Error: " + permission.ErrorText());
        co_return;
    }
    PopulatePermissionTable(*permission);
}

void UI_PermissionsAccess::PopulatePermissionTable(const TQHubData::TQPermission& p) {
    UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
    if (browser == nullptr || !browser->PermissionsTable) return;
    engine::SceneObject& table = *browser->PermissionsTable;
    // Switches on at most the first two children, fewer when the table has fewer; later ones keep
    // their state. This happens even when no populateTable is set.
    for (std::size_t index = 0; index < std::min<std::size_t>(2, table.ChildCount()); ++index) {
        table.Child(index).SetActive(true);
    }
    if (populateTable) populateTable(table, p);
}

std::unique_ptr<engine::Component> UI_PermissionsAccess::Clone() const {
    return std::make_unique<UI_PermissionsAccess>(*this);
}

// Tips already made are repointed along with the icon; the stored listing is shared with the
// source card.
void UI_PermissionsAccess::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(icon);
    map.Repoint(hoverTipAccess);
    map.Repoint(hoverTipNoAccess);
}
