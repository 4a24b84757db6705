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

void UI_PermissionsAccess::SetAccess(const TQHubData::TQListing& l) {
    // The tip of the previous fill goes away, so a refilled card never shows both tips.
    if (hoverTipToShow) hoverTipToShow->SetActive(false);
    if (l.isUnlocked) {
        if (icon) icon->sprite = keySprite;
        hoverTipToShow = hoverTipAccess;
        if (hoverTipAccess) {
            if (auto* tip = hoverTipAccess->GetComponent<UI_PermissionsHoverAccess>()) {
                tip->SetPermissions(l.accessRights);
            }
        }
    } else {
        if (icon) icon->sprite = lockSprite;
        hoverTipToShow = hoverTipNoAccess;
    }
    auto* trigger = Owner().GetComponent<engine::ui::EventTrigger>();
    if (trigger == nullptr) {
        engine::log::Error("The access badge has no event trigger");
        return;
    }
    trigger->Get(engine::ui::EventTriggerType::PointerClick).RemoveAllListeners();
    engine::Handle<UI_PermissionsAccess> self(this);
    std::string assetId = TQHubData::TextOr(l.assetId);
    std::string groupId = TQHubData::TextOr(l.creatorGroupId);
    trigger->AddListener(engine::ui::EventTriggerType::PointerClick, [self, assetId, groupId] {
        if (UI_PermissionsAccess* badge = self.Get()) OpenPermissionTable(*badge, assetId, groupId);
    });
}

void UI_PermissionsAccess::Start() {
    if (hoverTipToShow) hoverTipToShow->SetActive(false);
}

void UI_PermissionsAccess::showTip() {
    if (hoverTipToShow) hoverTipToShow->SetActive(true);
}

void UI_PermissionsAccess::hideTip() {
    if (hoverTipToShow) hoverTipToShow->SetActive(false);
}

void UI_PermissionsAccess::OpenPermissionTable(engine::Component& owner, std::string assetId,
                                               std::string groupId) {
    tableFetch.Start(owner, GetPermissionTable(std::move(assetId), std::move(groupId)));
}

engine::Routine<> UI_PermissionsAccess::GetPermissionTable(std::string assetId,
                                                           std::string groupId) {
    engine::net::HttpResponse answer =
        co_await HubRequests::Send(HubRequests::AssetPermissionsUrl(assetId, groupId));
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
    for (std::size_t index = 0; index < std::min<std::size_t>(2, table.ChildCount()); ++index) {
        table.Child(index).SetActive(true);
    }
    if (populateTable) populateTable(table, p);
}

std::unique_ptr<engine::Component> UI_PermissionsAccess::Clone() const {
    return std::make_unique<UI_PermissionsAccess>(*this);
}

void UI_PermissionsAccess::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(icon);
    map.Repoint(hoverTipAccess);
    map.Repoint(hoverTipNoAccess);
    map.Repoint(hoverTipToShow);
}
