/*
 * Styles a card's version dropdown and refills the card when a version is chosen. The face's
 * template look is captured once and put back by ResetFace. ConfigureDropdown works on an open
 * list: it pairs rows with itemData by position, copies each record into its row and styles the
 * row with the same functions that style the face when no row is given. SetSelectedVersion later
 * reads the thread back from the chosen row, and GetThreadDetails fetches that version and hands
 * the listing to PopulateCard.
 */
#include "src/hub/versions/UI_VersionDropdown.h"

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/requests/HubRequests.h"
#include "src/hub/versions/UI_DTDropdown.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace {

using engine::ui::Color;

// A null target, a missing child and a missing component all give null, so callers need one test
// per part and a template may lack some parts.
template <typename T>
T* Part(engine::SceneObject* target, const char* path) {
    if (target == nullptr) return nullptr;
    engine::SceneObject* child = target->FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

engine::SceneObject* ChildNamed(engine::SceneObject* target, const char* path) {
    return target ? target->FindChild(path) : nullptr;
}

// The open list draws above its blocker, which draws above the hub.
constexpr int LIST_SORTING_ORDER = 2;
constexpr int BLOCKER_SORTING_ORDER = 1;
constexpr int UI_LAYER = 5;

void SetSortingOrder(engine::SceneObject* object, int order) {
    if (object == nullptr) return;
    if (auto* canvas = object->GetComponent<engine::ui::Canvas>()) canvas->sortingOrder = order;
}

// The blocker the open list put under the hub canvas; a blocker of a list closed in this frame
// may still be there, inactive, until the next.
engine::SceneObject* OpenBlocker(engine::SceneObject& control) {
    // The search starts at the control's parent and climbs to the hub canvas; only that canvas's
    // direct children are then compared.
    engine::SceneObject* canvas = control.Parent();
    while (canvas != nullptr && canvas->name != "Canvas_Hub") canvas = canvas->Parent();
    if (canvas == nullptr) return nullptr;
    engine::SceneObject* found = nullptr;
    // The loop goes on after a match, so the last active blocker wins if there are several.
    for (engine::SceneObject* child : canvas->Children()) {
        if (child->name == "Blocker" && child->ActiveSelf()) found = child;
    }
    return found;
}

const Color DIM_ICON{1.0f, 1.0f, 1.0f, 0.5f};
const Color GREY_43{43.0f / 255.0f, 43.0f / 255.0f, 43.0f / 255.0f, 0.5f};
const Color GREY_128{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.5f};

}  // namespace

std::string UI_VersionDropdown::VersionIconName(const TQHubData::Text& certifiedBy,
                                                const TQHubData::Text& authorizedBy, bool isMine) {
    // The parts are joined in a fixed order: certified, not authorized and mine gives
    // "UI_Version_CertifiedMyOrg".
    std::string name = certifiedBy ? "UI_Version_Certified" : "UI_Version_NotCertified";
    if (authorizedBy) name += "Authoritative";
    if (isMine) name += "MyOrg";
    return name;
}

std::string UI_VersionDropdown::VersionTitle(const TQHubData::Text& versionLabel,
                                             const TQHubData::Text& versionName) {
    // The label is compared as exact text, so "1" or "1.0.1" gets the version name, as does a
    // missing label.
    if (versionLabel && (*versionLabel == "1.0" || *versionLabel == "1.0.0")) return "Original";
    return TQHubData::TextOr(versionName);
}

void UI_VersionDropdown::Awake() {
    // A dropdown that is already set is kept. Without one, the functions that go through the
    // control return without doing anything.
    if (!dropdown) dropdown = Owner().GetComponent<UI_DTDropdown>();
    CaptureFace();
}

void UI_VersionDropdown::CaptureFace() const {
    // The first capture stands, because a later one could record a face that has already been
    // filled. With no face yet nothing is stored, so a later call can still take the look.
    if (templateFace || !selectedVersion) return;
    engine::SceneObject* face = selectedVersion.Get();
    FaceLook look;
    // A part that the face lacks leaves the defaults of FaceLook in place. ResetFace looks up the
    // same paths, so it skips that part too.
    if (auto* image = Part<engine::ui::Image>(face, "EnvironmentIcon")) {
        look.environmentSprite = image->sprite;
        look.environmentColor = image->color;
    }
    if (auto* image = Part<engine::ui::Image>(face, "OrgIcon")) {
        look.orgSprite = image->sprite;
        look.orgColor = image->color;
    }
    if (auto* image = Part<engine::ui::Image>(face, "RemixIcon")) {
        look.remixSprite = image->sprite;
        look.remixColor = image->color;
        look.remixShown = image->Owner().ActiveSelf();
    }
    if (auto* text = Part<engine::ui::Text>(face, "VersionNumber")) look.numberColor = text->color;
    if (auto* text = Part<engine::ui::Text>(face, "VersionTitle")) {
        look.titleColor = text->color;
        look.titleShown = text->Owner().ActiveSelf();
    }
    if (auto* replace = ChildNamed(face, "ReplaceTitle")) look.replaceShown = replace->ActiveSelf();
    if (auto* text = Part<engine::ui::Text>(face, "ReplaceTitle/ReplaceTitleText"))
        look.replaceText = text->text;
    if (auto* toggle =
            face->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes)) {
        look.toggleInteractable = toggle->interactable;
    }
    templateFace = look;
}

void UI_VersionDropdown::ResetFace() {
    // Takes the look now if neither Awake nor Clone has done so. The texts of VersionNumber and
    // VersionTitle are not part of the look, so the next fill has to write them.
    CaptureFace();
    if (!templateFace || !selectedVersion) return;
    engine::SceneObject* face = selectedVersion.Get();
    const FaceLook& look = *templateFace;
    if (auto* image = Part<engine::ui::Image>(face, "EnvironmentIcon")) {
        image->sprite = look.environmentSprite;
        image->color = look.environmentColor;
    }
    if (auto* image = Part<engine::ui::Image>(face, "OrgIcon")) {
        image->sprite = look.orgSprite;
        image->color = look.orgColor;
    }
    if (auto* image = Part<engine::ui::Image>(face, "RemixIcon")) {
        image->sprite = look.remixSprite;
        image->color = look.remixColor;
        image->Owner().SetActive(look.remixShown);
    }
    if (auto* text = Part<engine::ui::Text>(face, "VersionNumber")) text->color = look.numberColor;
    // Undoes a replaced title: after "Suspended" has hidden VersionTitle and shown ReplaceTitle,
    // this and the steps below bring back the template's state of both.
    if (auto* text = Part<engine::ui::Text>(face, "VersionTitle")) {
        text->color = look.titleColor;
        text->Owner().SetActive(look.titleShown);
    }
    if (auto* replace = ChildNamed(face, "ReplaceTitle")) replace->SetActive(look.replaceShown);
    if (auto* text = Part<engine::ui::Text>(face, "ReplaceTitle/ReplaceTitleText"))
        text->text = look.replaceText;
    if (auto* toggle =
            face->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes)) {
        toggle->interactable = look.toggleInteractable;
    }
}

void UI_VersionDropdown::SetAssociatedListingAndCard(std::shared_ptr<TQHubData::TQListing> l,
                                                     engine::SceneObject* card) {
    if (!dropdown) return;
    // The control keeps the listing and the card because its click handler passes both to the
    // fetch, and SetSelectedVersion takes the card to refill from it.
    dropdown->associatedListing = std::move(l);
    dropdown->associatedCard = card;
}

void UI_VersionDropdown::SetListVersionRemix(bool versionRemix, engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (!versionRemix) {
        // The icon loses its sprite and turns fully transparent, so it stays invisible even when
        // EnableListVersionRemix activates the slot on every row.
        if (auto* image = Part<engine::ui::Image>(target, "RemixIcon")) {
            image->sprite.reset();
            image->color = Color{1.0f, 1.0f, 1.0f, 0.0f};
        }
        return;
    }
    // Only remembered here; ConfigureDropdown turns the slots on once all rows are styled.
    hasRemix = true;
}

void UI_VersionDropdown::SetListVersionTitle(const std::string& versionTitle,
                                             engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* text = Part<engine::ui::Text>(target, "VersionTitle")) text->text = versionTitle;
}

void UI_VersionDropdown::SetListVersionNumber(const std::string& versionNumber,
                                              engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* text = Part<engine::ui::Text>(target, "VersionNumber")) text->text = versionNumber;
}

void UI_VersionDropdown::SetVersionRemix(bool remix, engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (auto* remixIcon = ChildNamed(target, "RemixIcon")) remixIcon->SetActive(remix);
}

// Chips are compared case-sensitively, and one that is not listed, the empty one included, changes
// nothing. No branch turns a toggle back on or shows a hidden title again, so a face that is
// styled a second time needs ResetFace first.
void UI_VersionDropdown::SetListVersionEnvironmentType(const std::string& chip,
                                                       engine::SceneObject* version) {
    engine::SceneObject* target = version ? version : selectedVersion.Get();
    if (target == nullptr) return;
    // Each part is looked up when a chip styles it: most chips set the environment icon alone.
    auto image = [&](const char* path) { return Part<engine::ui::Image>(target, path); };
    auto text = [&](const char* path) { return Part<engine::ui::Text>(target, path); };

    auto setEnvironment = [&](const std::shared_ptr<engine::ui::Sprite>& sprite) {
        if (auto* environment = image("EnvironmentIcon")) environment->sprite = sprite;
    };
    auto dimIcons = [&] {
        for (const char* path : {"OrgIcon", "RemixIcon"}) {
            if (auto* icon = image(path)) icon->color = DIM_ICON;
        }
    };
    // Removes the sprites but leaves the colours alone, whereas dimIcons keeps the sprites and
    // only fades them.
    auto clearIcons = [&] {
        for (const char* path : {"OrgIcon", "RemixIcon"}) {
            if (auto* icon = image(path)) icon->sprite.reset();
        }
    };
    auto greyNumber = [&] {
        if (auto* number = text("VersionNumber")) number->color = GREY_43;
    };
    auto disable = [&] {
        if (auto* toggle =
                target->GetComponentInChildren<engine::ui::Toggle>(engine::IncludeInactive::Yes))
            toggle->interactable = false;
    };
    // A null replacement hides the title and shows nothing in its place; otherwise ReplaceTitle
    // takes over with the given text.
    auto replaceTitle = [&](const char* replacement) {
        if (auto* title = text("VersionTitle")) title->Owner().SetActive(false);
        if (replacement != nullptr) {
            if (auto* replace = ChildNamed(target, "ReplaceTitle")) replace->SetActive(true);
            if (auto* replaceText = text("ReplaceTitle/ReplaceTitleText"))
                replaceText->text = replacement;
        }
    };

    if (chip == "production" || chip == "ProductionMyOrg") {
        setEnvironment(productionMyOrgSprite);
    } else if (chip == "sandbox" || chip == "SandboxMyOrg") {
        setEnvironment(sanboxMyOrgSprite);
    } else if (chip == "Locked" || chip == "ArchivedMyOrg") {
        // These two chips differ only in their sprite. The title stays in view, greyed, where the
        // moderation and archive chips below hide it.
        setEnvironment(chip == "Locked" ? lockedSprite : archivedMyOrgSprite);
        dimIcons();
        greyNumber();
        if (auto* title = text("VersionTitle")) title->color = GREY_128;
        disable();
    } else if (chip == "ModerationMyOrg") {
        setEnvironment(moderationSprite);
        dimIcons();
        greyNumber();
        replaceTitle("Under Moderation");
        disable();
    } else if (chip == "Archived") {
        setEnvironment(archivedSprite);
        clearIcons();
        greyNumber();
        replaceTitle("Archived");
        disable();
    } else if (chip == "Moderation") {
        // A null sprite empties the environment icon, so this chip shows no icon of its own.
        setEnvironment(nullptr);
        clearIcons();
        greyNumber();
        replaceTitle(nullptr);
        disable();
    } else if (chip == "Suspended") {
        // Unlike the other chips that hide the title, this one leaves the toggle, the number and
        // the other two icons as they are.
        setEnvironment(suspendedSprite);
        replaceTitle("Suspended");
    }
}

void UI_VersionDropdown::SetListOptions(std::vector<engine::ui::Dropdown::OptionData> options) {
    // Sets the options only. itemData is filled separately and must be in the same order, because
    // ConfigureDropdown matches by position.
    if (dropdown) dropdown->SetOptions(std::move(options));
}

void UI_VersionDropdown::ConfigureDropdown() {
    UI_DTDropdown* control = dropdown.Get();
    if (control == nullptr) return;
    // The handles are taken afresh on each call. If the control has no list, the content handle
    // ends up empty and the row loop is skipped.
    dropdownList = control->List();
    dropdownListContent = dropdownList ? dropdownList->FindChild("Viewport/Content") : nullptr;
    SetSortingOrder(dropdownList.Get(), LIST_SORTING_ORDER);
    dropdownBlocker = OpenBlocker(control->Owner());
    if (engine::SceneObject* blocker = dropdownBlocker.Get()) {
        blocker->layer = UI_LAYER;
        SetSortingOrder(blocker, BLOCKER_SORTING_ORDER);
    }
    if (engine::SceneObject* content = dropdownListContent.Get()) {
        // The first child is the row template; the rows after it follow the records.
        std::vector<engine::SceneObject*> rows = content->Children();
        // With three children, k runs over 0 and 1 and styles children 1 and 2 from records 0 and
        // 1. Writing k + 1 < size, not k < size - 1, keeps an empty list from wrapping the
        // unsigned size. Surplus rows or records are ignored.
        for (std::size_t k = 0; k + 1 < rows.size() && k < itemData.size(); ++k) {
            engine::SceneObject* row = rows[k + 1];
            auto* data = row->GetComponent<UI_VersionDropdownData>();
            if (data == nullptr) continue;
            const UI_VersionDropdownData::Record& record = itemData[k];
            // The row gets its own copy of the record, which SetSelectedVersion reads back when
            // the row is chosen.
            data->CopyFrom(record);
            // The chip styling below only ever switches toggles off, so a row disabled here stays
            // disabled.
            if (!record.thread.hubVisibility) {
                if (auto* toggle = row->GetComponent<engine::ui::Toggle>())
                    toggle->interactable = false;
                if (data->disabledToggle) data->disabledToggle->SetActive(true);
            }
            SetListVersionRemix(record.isRemix, row);
            // SetListVersionTitle writes its text as given, so a title from a record is escaped
            // first to keep markup in it from being applied.
            SetListVersionTitle(RichText::Escape(record.versionTitle), row);
            SetListVersionEnvironmentType(record.environmentType, row);
        }
    }
    // Has to follow the loop, since a remix in the last row also turns on the slots of the rows
    // before it.
    if (hasRemix) EnableListVersionRemix();
}

void UI_VersionDropdown::EnableListVersionRemix() {
    if (engine::SceneObject* content = dropdownListContent.Get()) {
        for (engine::SceneObject* row : content->Children()) {
            if (auto* remixIcon = ChildNamed(row, "RemixIcon")) remixIcon->SetActive(true);
        }
    }
    engine::SceneObject* faceRemix = ChildNamed(selectedVersion.Get(), "RemixIcon");
    // A slot that already shows is left alone with its sprite. A hidden one drops its sprite
    // before it is shown, so that an old remix icon does not appear on a face that had it turned
    // off.
    if (faceRemix != nullptr && !faceRemix->ActiveSelf()) {
        if (auto* image = faceRemix->GetComponent<engine::ui::Image>()) image->sprite.reset();
        faceRemix->SetActive(true);
    }
}

void UI_VersionDropdown::SetSelectedVersion() {
    UI_DTDropdown* control = dropdown.Get();
    if (control == nullptr) return;
    engine::SceneObject* list = control->List();
    engine::SceneObject* content = list ? list->FindChild("Viewport/Content") : nullptr;
    // Child 0 is the row template, so value 0 means child 1 and value 2 means child 3. A negative
    // value is treated as 0.
    std::size_t index = static_cast<std::size_t>(std::max(0, control->Value())) + 1;
    // Also taken when no list is open; the card then keeps what it shows.
    if (content == nullptr || index >= content->ChildCount()) {
        engine::log::Warning("The version list has no row for the selected version");
        return;
    }
    auto* data = content->Child(index).GetComponent<UI_VersionDropdownData>();
    if (data == nullptr) return;
    // This refers into the row, which may go away with the list while the request is under way.
    // GetThreadDetails therefore gets its strings by value.
    const TQHubData::TQThread& thread = data->thread;
    const std::string chip =
        thread.assetStateRules ? TQHubData::TextOr(thread.assetStateRules->chipState) : "";
    // Only the newest choice refills the card.
    details.Start(*this, GetThreadDetails(TQHubData::TextOr(thread.assetVersionId),
                                          TQHubData::TextOr(thread.versionLabel),
                                          TQHubData::TextOr(thread.kelbOriginId),
                                          TQHubData::TextOr(thread.versionName), chip,
                                          control->associatedCard));
}

// The parameters are values because a coroutine keeps those in its own frame across co_await,
// while a reference could dangle by then. Each failure is logged and leaves the card as it was.
engine::Routine<> UI_VersionDropdown::GetThreadDetails(
    std::string assetVersionID, std::string assetVersion, std::string kelbOriginId,
    std::string versionName, std::string assetChipState, engine::Handle<engine::SceneObject> card) {
    // If no address can be built, Send answers with a connection error, so that case ends in the
    // failure branch below as well.
    engine::net::HttpResponse answer = co_await HubRequests::Send(
        HubRequests::VersionDetailsUrl(assetVersionID, assetVersion, kelbOriginId));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    auto read = HubRecordReader::ReadText<TQHubData::TQListing>(answer.text);
    if (!read) {
        engine::log::Error(": Error: " + read.ErrorText());
        co_return;
    }
    auto listing = std::make_shared<TQHubData::TQListing>(std::move(*read));
    // The name, chip and id come from the chosen thread and overwrite what the answer held. The
    // rules object is replaced as a whole, so of its fields only chipState is set here.
    listing->versionName = versionName;
    listing->assetStateRules = std::make_shared<TQHubData::TQAssetStateRulesThread>();
    listing->assetStateRules->chipState = assetChipState;
    listing->listingId = assetVersionID;
    // The card may have been destroyed during the request, so its handle is tested only now.
    if (card) UI_HubListings_V2::PopulateCard(*card, listing);
}

std::unique_ptr<engine::Component> UI_VersionDropdown::Clone() const {
    // Captured before copying so that the copy carries the template's look even if Awake has not
    // run here. The copy's own CaptureFace then finds a look and returns.
    CaptureFace();
    return std::make_unique<UI_VersionDropdown>(*this);
}

// The copied handles still refer to the source's objects, so each one goes through the map; a
// handle added to the class belongs here too. The sprites are not repointed and stay shared with
// the source.
void UI_VersionDropdown::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(selectedVersion);
    map.Repoint(dropdown);
    map.Repoint(dropdownList);
    map.Repoint(dropdownListContent);
    map.Repoint(dropdownBlocker);
}
