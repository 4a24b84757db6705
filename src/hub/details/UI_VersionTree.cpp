/*
 * Turns version data into scene objects, rebuilding them from scratch on each call.
 * CreateVersionTree drops the old blocks and asks CreateMainVersion for new ones, which picks the
 * branch sprites once the block's rows are known; CreateSubVersion fills one row and passes its
 * chip to UI_DetailsRight. Later, control comes back through SetVersionSelection, which reads the
 * listing id stored on the row. The branch sprites come from the listings browser, so they stay
 * empty until a browser exists.
 */
#include "src/hub/details/UI_VersionTree.h"

#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/details/UI_VersionMain.h"
#include "src/hub/details/UI_VersionSub.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/HubSprites.h"
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

using TQHubData::TextOr;

namespace {

// Returns the first sprite whose name contains `part`, skipping empty entries, so the list's order
// decides between several matches. The match is case-sensitive: "Start" does not find "start".
std::shared_ptr<engine::ui::Sprite> FirstContaining(const HubSprites::SpriteList& sprites,
                                                    std::string_view part) {
    for (const auto& sprite : sprites) {
        if (sprite && sprite->Name().find(part) != std::string::npos) return sprite;
    }
    return nullptr;
}

}  // namespace

void UI_VersionTree::Start() {
    EnsureSprites();
}

// Does nothing once both sprites are found; until then each call tries again. CreateVersionTree
// calls it as well as Start, so a tree built before Start has run, or after a browser that
// appeared late, can still get its sprites.
void UI_VersionTree::EnsureSprites() {
    if (startSprite && endSprite) return;
    UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
    if (browser == nullptr) return;
    browser->EnsureSprites();
    startSprite = FirstContaining(browser->spriteBranches, "Start");
    endSprite = FirstContaining(browser->spriteBranches, "End");
}

void UI_VersionTree::CreateVersionTree(const std::vector<TQHubData::TQVersion>& versions,
                                       const std::string& currentListingID,
                                       UI_DetailsRight& detailsRight) {
    EnsureSprites();
    for (const auto& block : mainVersions) {
        if (block) GetWorld().Destroy(*block);
    }
    mainVersions.clear();
    for (const TQHubData::TQVersion& v : versions) {
        if (engine::SceneObject* block = CreateMainVersion(v, currentListingID, detailsRight))
            mainVersions.push_back(block);
    }
}

engine::SceneObject* UI_VersionTree::CreateMainVersion(const TQHubData::TQVersion& v,
                                                       const std::string& currentListingID,
                                                       UI_DetailsRight& detailsRight) {
    engine::SceneObject* block =
        engine::Prefabs::Instantiate(GetWorld(), mainVersion, versionParent.Get());
    auto* main = block ? block->GetComponent<UI_VersionMain>() : nullptr;
    if (main == nullptr) {
        engine::log::Error("The version block template " + mainVersion + " is missing");
        if (block) GetWorld().Destroy(*block);
        return nullptr;
    }
    // A major version without threads gets a block without icon or rows.
    const bool hasThreads = v.threads && !v.threads->empty();
    if (hasThreads && main->versionIcon) {
        UI_ImageLoader::PopulateImage(TextOr(v.threads->front().iconImageId),
                                      main->versionIcon.Get());
    }
    main->subVersions.clear();
    if (hasThreads && main->versions) {
        for (const TQHubData::TQThread& t : *v.threads) {
            // The empty check matters because an empty current id would otherwise equal an empty
            // id in a thread and turn that row on.
            bool selected = !currentListingID.empty() && t.assetVersionId == currentListingID;
            if (engine::SceneObject* row =
                    CreateSubVersion(t, *main->versions, selected, detailsRight)) {
                main->subVersions.push_back(row);
            }
        }
    }
    auto branchOf = [](const engine::Handle<engine::SceneObject>& row) -> engine::ui::Image* {
        auto* sub = row ? row->GetComponent<UI_VersionSub>() : nullptr;
        return sub ? sub->versionBranch.Get() : nullptr;
    };
    // The branch sprites depend on the row count, so this waits until the rows exist. One row
    // hides its branch; with four rows, the first gets the start sprite, the fourth the end
    // sprite, and the second and third keep the template's. A row that failed to build is not in
    // the list, so the ends are those of the rows really made.
    if (main->subVersions.size() == 1) {
        if (engine::ui::Image* branch = branchOf(main->subVersions.front()))
            branch->Owner().SetActive(false);
    } else if (main->subVersions.size() >= 2) {
        if (engine::ui::Image* branch = branchOf(main->subVersions.front()))
            branch->sprite = startSprite;
        if (engine::ui::Image* branch = branchOf(main->subVersions.back()))
            branch->sprite = endSprite;
    }
    block->SetActive(true);
    return block;
}

engine::SceneObject* UI_VersionTree::CreateSubVersion(const TQHubData::TQThread& t,
                                                      engine::SceneObject& versionHolder,
                                                      bool selected,
                                                      UI_DetailsRight& detailsRight) {
    engine::SceneObject* row = engine::Prefabs::Instantiate(GetWorld(), subVersion, &versionHolder);
    auto* sub = row ? row->GetComponent<UI_VersionSub>() : nullptr;
    // A copy without the UI_VersionSub component is destroyed so that no blank row stays in the
    // block, and the caller skips the null.
    if (sub == nullptr) {
        engine::log::Error("The version row template " + subVersion + " is missing");
        if (row) GetWorld().Destroy(*row);
        return nullptr;
    }
    auto* toggle = row->GetComponent<engine::ui::Toggle>();
    // The id comes before the toggle, and the toggle is set without its change event, so a
    // build never opens a version.
    sub->listingId = TextOr(t.assetVersionId);
    // Either flag is enough to block the row. The toggle can still be set on below, so the version
    // now shown keeps its mark even when it cannot be picked.
    if (!t.isUnlocked || !t.hubVisibility) {
        if (toggle) toggle->interactable = false;
        if (sub->disabledToggle) sub->disabledToggle->SetActive(true);
    }
    if (toggle) {
        toggle->SetIsOnWithoutNotify(selected);
        // The group sits on the tree's own object, so rows of different blocks share it.
        if (auto* group = Owner().GetComponent<engine::ui::ToggleGroup>()) toggle->SetGroup(group);
    }
    if (sub->versionNumber) sub->versionNumber->text = RichText::Escape(TextOr(t.versionLabel));
    if (sub->versionTitle) sub->versionTitle->text = RichText::Escape(TextOr(t.versionName));
    // The version icon goes first: a chip that clears or dims it has the last word.
    if (sub->orgIcon) {
        UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
        std::string name =
            UI_VersionDropdown::VersionIconName(t.certifiedBy, t.authorizedBy, t.isMine);
        sub->orgIcon->sprite = browser ? HubSprites::Find(browser->listingSprites, name) : nullptr;
    }
    // A thread without state rules gets no chip styling.
    const std::string chip = t.assetStateRules ? TextOr(t.assetStateRules->chipState) : "";
    detailsRight.SetListVersionEnvironmentType(chip, sub);
    row->SetActive(true);
    return row;
}

void UI_VersionTree::SetVersionSelection(engine::SceneObject& selectedObject) {
    auto* toggle = selectedObject.GetComponent<engine::ui::Toggle>();
    auto* sub = selectedObject.GetComponent<UI_VersionSub>();
    // A row turned off stops here, so switching from one row to another opens just the one turned
    // on. An object lacking either component is ignored.
    if (toggle == nullptr || sub == nullptr || !toggle->IsOn()) return;
    // The page's own slot makes the newest selection win.
    UI_HubDetails_V2::GetHubDetails(sub->listingId, false);
}
