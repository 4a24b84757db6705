/*
 * Fetches listings a page at a time and shows them as a grid of cards. A search routine sends the
 * request, ShowPage appends the records and advances the page number, and PopulateHubCards builds
 * cards for records not handled before. Scrolling near the bottom asks for the next page, while a
 * sort or filter change removes the cards and starts again at page 1. The paging state is static
 * and the static methods reach the browser through `instance`, so OnEnable has to set that first.
 * A click on a card leads to the details hook or the permissions table.
 */
#include "src/hub/listings/UI_HubListings_V2.h"

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/data/RecordStream.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_CardTypeSprites.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_KELBCompatibility.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/permissions/UI_PermissionsAccess.h"
#include "src/hub/requests/HubRequests.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"
#include "src/hub/versions/UI_VersionDropdownData.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/SecretRedaction.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <regex>

using TQHubData::TextOr;

namespace {

using engine::net::HttpOutcome;

constexpr const char* TRY_AGAIN = "Try Again";

// A listing of another type stays in `listings` but gets no card. The type is lower-cased first,
// so "threeDModel" passes as "threedmodel".
bool HasCard(const TQHubData::TQListing& listing) {
    std::string type = engine::ToLowerAscii(TextOr(listing.assetType));
    return type == "image" || type == "threedmodel" || type == "audio" || type == "video" ||
           type == "app";
}

// Gives the whole match in its original case, dot included. Without a match the result is the
// four-letter text "NULL", not an empty string, so callers have to compare against that.
std::string FirstMatch(const std::string& url, const std::regex& pattern) {
    std::smatch match;
    return std::regex_search(url, match, pattern) ? match.str(0) : "NULL";
}

template <typename T>
T* PartOf(engine::SceneObject* holder, const char* child) {
    if (holder == nullptr) return nullptr;
    engine::SceneObject* found = holder->FindChild(child);
    return found ? found->GetComponent<T>() : nullptr;
}

}  // namespace

// PopulateCard reads "cui" with at(), which throws for a missing key, so that entry has to stay as
// long as the card code uses it.
const std::map<std::string, engine::ui::Color> UI_HubListings_V2::classificationColors = {
    {"unclassified", engine::ui::Color::FromBytes(0, 122, 51, 255)},
    {"cui", engine::ui::Color::FromBytes(80, 43, 133, 255)},
};

void UI_HubListings_V2::Awake() {
    if (Details1) Details1->SetActive(false);
    if (Details2) Details2->SetActive(false);
    // A scroll view set in the scene wins. The search includes inactive children, and Update
    // requests no further pages when none is found.
    if (!hubScroll)
        hubScroll =
            Owner().GetComponentInChildren<engine::ui::ScrollRect>(engine::IncludeInactive::Yes);
    // The banner shows for an environment type that contains "cui" anywhere, in lower case.
    if (classificationBanner) {
        classificationBanner->SetActive(Communications::Connection::envType.find("cui") !=
                                        std::string::npos);
    }
}

// Sets up once per browser: while `instance` is alive, enabling the panel again keeps its cards,
// page and toggles. The statics outlive a destroyed browser, so a new one must reset them.
// `currentListing` and `listings` go together, since an old index would make PopulateHubCards skip
// new records. `instance` is assigned before SetGov and HubListings because both work through it.
void UI_HubListings_V2::OnEnable() {
    if (instance) return;
    currentListing.reset();
    currentPage = 1;
    allContentSeen = false;
    fullyPopulated = false;
    instance = this;
    listings.clear();
    SetGov();

    // The listeners hold handles, not raw pointers, and test them at each event, so a toggle that
    // changes after the browser or its own object is gone does nothing.
    engine::Handle<UI_HubListings_V2> self(this);
    sortBy = "chronological desc";
    if (sortGroup) {
        for (auto* toggle : sortGroup->Owner().GetComponentsInChildren<engine::ui::Toggle>(
                 engine::IncludeInactive::Yes)) {
            // Earlier listeners are dropped first, so that one change of the toggle runs one
            // handler and starts one search.
            toggle->onValueChanged.RemoveAllListeners();
            engine::Handle<engine::SceneObject> object(&toggle->Owner());
            toggle->onValueChanged.AddListener([self, object](bool on) {
                if (self && object) self->OnSortChanged(*object, on);
            });
        }
    }
    filterType = "All";
    if (filterGroup) {
        for (auto* toggle : filterGroup->Owner().GetComponentsInChildren<engine::ui::Toggle>(
                 engine::IncludeInactive::Yes)) {
            toggle->onValueChanged.RemoveAllListeners();
            engine::Handle<engine::SceneObject> object(&toggle->Owner());
            toggle->onValueChanged.AddListener([self, object](bool on) {
                if (self && object) self->OnFilterChanged(*object, on);
            });
        }
    }
    HubListings();
}

void UI_HubListings_V2::Start() {
    EnsureSprites();
}

// A list is loaded only while it is empty, so repeated calls are cheap once the sprites are in.
// PopulateHubCards calls this too and so does not depend on Start having run. The type icons are
// shared by the program, the other two lists belong to this browser.
void UI_HubListings_V2::EnsureSprites() {
    if (UI_CardTypeSprites::sprites.empty()) {
        UI_CardTypeSprites::sprites = HubSprites::LoadSheet(UI_CardTypeSprites::SHEET);
    }
    if (listingSprites.empty()) listingSprites = HubSprites::LoadFolder("Sprites");
    if (spriteBranches.empty())
        spriteBranches = HubSprites::LoadSheet("Sprites/UI_VersionTreeBranches_1");
}

void UI_HubListings_V2::Update() {
    // `fullyPopulated` is false while a page is under way, which keeps the frames spent near the
    // bottom from sending a request each.
    if (allContentSeen || !fullyPopulated || !hubScroll) return;
    if (hubScroll->VerticalNormalizedPosition() <= 0.1f) {
        // Cleared before the search starts; PopulateHubCards sets it again when the new page is
        // built.
        fullyPopulated = false;
        HubListings();
    }
}

// Compares the whole environment type, unlike the banner test in Awake, which looks for a part of
// it.
void UI_HubListings_V2::SetGov() {
    if (UI_HubListings_V2* browser = instance.Get()) {
        browser->IsGov = Communications::Connection::envType == "government";
    }
}

void UI_HubListings_V2::OnSortChanged(engine::SceneObject& toggle, bool on) {
    // A toggle being switched off is ignored, so moving from one toggle to another starts one
    // search, not two.
    if (!on) return;
    const std::string& name = toggle.name;
    if (name.find("Newest") != std::string::npos) {
        sortBy = "chronological desc";
    } else if (name.find("AlphabeticalA-Z") != std::string::npos) {
        sortBy = "alphabetical asc";
    } else if (name.find("AlphabeticalZ-A") != std::string::npos) {
        sortBy = "alphabetical desc";
    }
    // Holds back the scroll request in Update until the new first page is built. A name that
    // matches none of the texts above keeps the current sort but still fetches again.
    fullyPopulated = false;
    ClearHubCards();
}

void UI_HubListings_V2::OnFilterChanged(engine::SceneObject& toggle, bool on) {
    if (!on) return;
    std::size_t separator = toggle.name.find('_');
    // A toggle name without '_' names no type; it changes nothing.
    if (separator == std::string::npos) return;
    std::string rest = toggle.name.substr(separator + 1);
    // The type is the part between the first and second '_': "Filter_audio_On" leaves "audio_On"
    // and then "audio". Without a second '_', find gives npos and the whole rest is taken.
    filterType = rest.substr(0, rest.find('_'));
    fullyPopulated = false;
    ClearHubCards();
}

void UI_HubListings_V2::HubListings() {
    // The panel is hidden as soon as it is made, and its first page still arrives: the search
    // lives as long as the browser, and a newer search replaces the one under way.
    if (UI_HubListings_V2* browser = instance.Get())
        browser->search.Start(*browser, browser->FetchData(),
                              engine::RoutineLifetime::UntilDestroyed);
}

// `listings` and `currentListing` are kept on purpose of the index: the new page is appended and
// building resumes after the old records. With 48 listings fetched, `currentListing` is 47 and the
// new search's cards start from index 48. The page number must be back at 1 before HubListings
// runs, because FetchData puts it in the address.
void UI_HubListings_V2::ClearHubCards() {
    currentPage = 1;
    if (LoadingOverlay) LoadingOverlay->SetActive(true);
    StopAllRoutines();
    // The last card goes first: the memory of objects is kept last in, first out, so that the
    // next page's first card takes the blocks of this page's first card.
    std::vector<UI_HubCard*> cards = GetWorld().FindAll<UI_HubCard>();
    // FindAll looks through the whole world, and cards that are not active in the hierarchy are
    // left in place.
    for (auto card = cards.rbegin(); card != cards.rend(); ++card) {
        if ((*card)->Owner().ActiveInHierarchy()) GetWorld().Destroy((*card)->Owner());
    }
    shownCards.clear();
    if (cardContentWindow) {
        if (auto* rect = cardContentWindow->GetComponent<engine::ui::RectTransform>()) {
            rect->SetSizeWithCurrentAnchors(engine::ui::Axis::Vertical, 0.0f);
        }
    }
    // The previous search may have reached its end; without this reset Update would never page
    // through the new results.
    allContentSeen = false;
    HubListings();
}

engine::Routine<> UI_HubListings_V2::FetchData() {
    // Read at request time, so a switch of the sandbox toggle by itself changes nothing until the
    // next page is fetched.
    bool sandbox = SandboxToggleOn && SandboxToggleOn->ActiveSelf();
    std::optional<std::string> url =
        HubRequests::ListingsSearchUrl(filterType, currentPage, limit, sortBy, sandbox);
    engine::log::Info(url ? *url
                          : std::string("(no address: the environment domain is not valid)"));

    // The address is fixed before the routine waits here. The page number moves on only in
    // ShowPage, after a readable answer, so a failed request leaves it pointing at the same page.
    engine::net::HttpResponse answer = co_await HubRequests::Send(url);

    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        // The general message stands for failures that are neither a connection nor a protocol
        // error.
        const char* message = "There was an issue processing your request. Please try again.";
        if (answer.outcome == HttpOutcome::ConnectionError)
            message = "There was a connection error.";
        if (answer.outcome == HttpOutcome::ProtocolError)
            message = "There was a server error. Please try again.";
        if (ORVEL_Error) ORVEL_Error->ShowError(message, true, TRY_AGAIN);
        co_return;
    }
    if (answer.text.empty()) co_return;
    engine::log::Info("Data retrieved successfully");
    ShowPage(answer.text);
}

bool UI_HubListings_V2::ShowPage(const std::string& answerText) {
    // Read straight from the text: a value that does not fit its field is dropped and the listing
    // kept; an element that is not an object yields no listing at all.
    auto read = HubRecordReader::ReadRecordArrayText<TQHubData::TQListing>(answerText, "listings");
    if (!read) {
        // Logged only: the page and the flags stay as they were, and no error panel shows.
        engine::log::Error(": Error: the answer has no \"listings\" array");
        engine::log::Error(": HTTP Error: " + RedactSecrets(answerText));
        return false;
    }
    // An empty page marks the end, a short one does not. If 30 listings match and the limit is 24,
    // the pages bring 24, 6 and 0 records, and the third one stops the paging.
    if (read->empty()) allContentSeen = true;
    listings.insert(listings.end(), std::make_move_iterator(read->begin()),
                    std::make_move_iterator(read->end()));
    currentPage += 1;
    PopulateHubCards();
    return true;
}

// Turns a grid index into a position, filling rows from left to right. Index 5 is column 1, row 1,
// so x is 20 + 1 * 380 = 400 and y is -(20 + 1 * 440) = -460.
void UI_HubListings_V2::PlaceCard(engine::SceneObject& cardObject, std::size_t index) {
    auto* rect = engine::ui::RectTransform::Of(cardObject);
    if (rect == nullptr) return;
    std::size_t column = index % GRID_COLUMNS;
    std::size_t row = index / GRID_COLUMNS;
    // Anchors and pivot sit at the parent's top left corner, so offsets count from there and lower
    // rows have a more negative y.
    rect->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    rect->SetPivot({0.0f, 1.0f});
    rect->SetSizeDelta({CARD_WIDTH, CARD_HEIGHT});
    rect->SetAnchoredPosition({CARD_GAP + column * (CARD_WIDTH + CARD_GAP),
                               -(CARD_GAP + row * (CARD_HEIGHT + CARD_GAP))});
}

void UI_HubListings_V2::PopulateHubCards() {
    UI_HubListings_V2* browser = instance.Get();
    if (browser == nullptr) return;
    browser->EnsureSprites();
    // Resumes after the last record already handled, so cards from earlier pages are not built
    // twice.
    std::size_t start = currentListing ? *currentListing + 1 : 0;
    for (std::size_t index = start; index < listings.size(); ++index) {
        const Listing& listing = listings[index];
        // A skipped listing leaves no hole in the grid, because the place comes from the number of
        // cards shown, not from this index.
        if (!HasCard(*listing)) continue;
        engine::SceneObject* copy =
            engine::Prefabs::Instantiate(browser->GetWorld(), browser->card);
        if (copy == nullptr) {
            engine::log::Error("The card template " + browser->card + " is missing");
            // The same template serves the remaining listings, so trying them would fail too.
            break;
        }
        copy->name = "Card_" + std::to_string(browser->shownCards.size() + 1);
        // Filling the card also moves it under the content window; placing comes afterwards
        // because the anchors refer to that parent. The card is added to `shownCards` last, so its
        // size is still this card's zero-based index here.
        PopulateCard(*copy, listing);
        browser->PlaceCard(*copy, browser->shownCards.size());
        browser->shownCards.push_back(copy);
    }
    // The scroll view has no layout group: the content grows with the rows of cards.
    if (browser->cardContentWindow) {
        if (auto* rect = browser->cardContentWindow->GetComponent<engine::ui::RectTransform>()) {
            // Rounds up, so a partly filled row counts: 5 cards give (5 + 3) / 4 = 2 rows and a
            // height of 20 + 2 * 440 = 900.
            std::size_t rows = (browser->shownCards.size() + GRID_COLUMNS - 1) / GRID_COLUMNS;
            rect->SetSizeWithCurrentAnchors(engine::ui::Axis::Vertical,
                                            CARD_GAP + rows * (CARD_HEIGHT + CARD_GAP));
        }
    }
    // The check matters: on an empty list, size() - 1 would wrap around to a huge index. Skipped
    // listings count as handled too.
    if (!listings.empty()) currentListing = listings.size() - 1;
    fullyPopulated = true;
    if (browser->LoadingOverlay) browser->LoadingOverlay->SetActive(false);
}

// Fills a new copy as well as a card that showed another listing before, so textures, active flags
// and click listeners are set or cleared explicitly. Without a browser or a listing the card is
// left untouched.
void UI_HubListings_V2::PopulateCard(engine::SceneObject& card, const Listing& l) {
    UI_HubListings_V2* browser = instance.Get();
    if (browser == nullptr || !l) return;
    const TQHubData::TQListing& listing = *l;
    if (browser->cardContentWindow)
        card.SetParent(browser->cardContentWindow.Get(), engine::SceneObject::KeepWorld::No);
    auto* hubCard = card.GetComponent<UI_HubCard>();
    if (hubCard == nullptr) {
        engine::log::Error("The card has no UI_HubCard");
        return;
    }
    const std::string assetType = TextOr(listing.assetType);

    // The tag has to be set before UpdateCardType, which takes its label from it.
    card.tag = "Asset_" + assetType;
    if (hubCard->cardType) hubCard->cardType->UpdateCardType(card);
    if (hubCard->cardTitle) hubCard->cardTitle->text = RichText::Escape(TextOr(listing.name));
    if (hubCard->companyName)
        hubCard->companyName->text = RichText::Escape(TextOr(listing.groupName));

    bool isApp = assetType == "app";
    // An app shows in the icon holder, other types in the preview holder; the unused holder is
    // switched off.
    engine::SceneObject* holder = isApp ? hubCard->appIcon.Get() : hubCard->previewImage.Get();
    if (hubCard->appIcon) hubCard->appIcon->SetActive(isApp);
    if (hubCard->previewImage) hubCard->previewImage->SetActive(!isApp);
    auto* rawImage =
        holder ? holder->GetComponentInChildren<engine::ui::RawImage>(engine::IncludeInactive::Yes)
               : nullptr;
    engine::SceneObject* rawObject = holder ? holder->FindChild("RawImage") : nullptr;
    engine::SceneObject* imageObject = holder ? holder->FindChild("Image") : nullptr;
    if (TextOr(listing.icon).empty()) {
        std::shared_ptr<engine::ui::Sprite> sprite;
        if (assetType == "document") {
            // The tests run in this order so that the first package is looked at only when there
            // is one, and its file type only when it is set.
            if (listing.packages && !listing.packages->empty() && (*listing.packages)[0].fileType) {
                sprite = UI_CardTypeSprites::GetCardSprite(*(*listing.packages)[0].fileType);
            } else {
                engine::log::Error("The document listing " + TextOr(listing.listingId) +
                                   " has no package type");
                sprite = UI_CardTypeSprites::GetCardSprite("error");
            }
        } else if (assetType == "image") {
            sprite = UI_CardTypeSprites::GetCardSprite("error");
        } else if (assetType.empty()) {
            engine::log::Error("The listing " + TextOr(listing.listingId) + " has no asset type");
            sprite = UI_CardTypeSprites::GetCardSprite("error");
        } else {
            sprite = UI_CardTypeSprites::GetCardSprite(assetType);
        }
        // Drops the picture of an earlier fill before the sprite takes its place.
        if (rawImage) rawImage->texture.reset();
        if (rawObject) rawObject->SetActive(false);
        if (imageObject) {
            imageObject->SetActive(true);
            if (auto* image = imageObject->GetComponent<engine::ui::Image>())
                image->sprite = sprite;
        }
    } else {
        // The picture shows in place of the sprite, also on a card whose last fill had none.
        if (rawObject) rawObject->SetActive(true);
        UI_ImageLoader::PopulateImage(*listing.icon, rawImage);
        // For an app, `holder` is the icon holder, so the sprite under the preview holder is
        // switched off separately here.
        if (auto* previewSprite =
                hubCard->previewImage ? hubCard->previewImage->FindChild("Image") : nullptr) {
            previewSprite->SetActive(false);
        }
        if (imageObject) imageObject->SetActive(false);
    }
    if (hubCard->companyIcon) {
        if (!TextOr(listing.orgIcon).empty()) {
            UI_ImageLoader::PopulateImage(*listing.orgIcon, hubCard->companyIcon.Get());
        } else {
            // Otherwise a refilled card would keep the previous company's icon.
            hubCard->companyIcon->texture.reset();
        }
    }

    if (hubCard->permissionsAccess) hubCard->permissionsAccess->hasAccess = listing.isUnlocked;
    if (hubCard->kelbCompatibility)
        hubCard->kelbCompatibility->isCompatible = listing.kelbEligibility;

    // The chip is the parent of the background, so switching it off hides the background and
    // whatever else sits under it.
    engine::SceneObject* chip = hubCard->classificationBackground
                                    ? hubCard->classificationBackground->Owner().Parent()
                                    : nullptr;
    const std::string classification = TextOr(listing.classification);
    // Compared exactly, including case and spaces; other classifications hide the chip.
    if (classification == "cui - basic") {
        if (chip) chip->SetActive(true);
        hubCard->classificationBackground->color = classificationColors.at("cui");
        if (hubCard->classificationText) hubCard->classificationText->text = "CUI";
    } else if (chip) {
        chip->SetActive(false);
    }

    if (UI_VersionDropdown* versions = hubCard->versionDropdown.Get()) {
        // A card filled before starts again from the template's face, which a new copy shows.
        if (versions->dropdown && versions->dropdown->associatedListing) versions->ResetFace();
        std::string title =
            UI_VersionDropdown::VersionTitle(listing.versionLabel, listing.versionName);
        versions->SetListVersionTitle(RichText::Escape(title), nullptr);
        std::string iconName = UI_VersionDropdown::VersionIconName(
            listing.certifiedBy, listing.authorizedBy, listing.isMine);
        auto icon = HubSprites::Find(browser->listingSprites, iconName);
        if (UI_DTDropdown* control = versions->dropdown.Get()) {
            // The closed dropdown gets one option, the card's own version. The full list is set
            // later by PopulateDigitalThread. The value is set without notice so that filling a
            // card does not count as a choice by the user.
            control->SetOptions({{RichText::Escape(TextOr(listing.versionLabel)), icon}});
            control->SetValueWithoutNotify(0);
            control->RefreshShownValue();
        }
        const std::string chipState =
            listing.assetStateRules ? TextOr(listing.assetStateRules->chipState) : "";
        versions->SetListVersionEnvironmentType(chipState, nullptr);
        versions->SetVersionRemix(listing.isRemix, nullptr);
        versions->SetAssociatedListingAndCard(l, &card);
    }
    // A listing without state rules counts as an empty state, which hides the sandbox banner.
    const std::string chipState =
        listing.assetStateRules ? TextOr(listing.assetStateRules->chipState) : "";
    if (hubCard->sandboxBanner) hubCard->sandboxBanner->SetActive(chipState == "sandbox");
    if (hubCard->permissionsAccess) hubCard->permissionsAccess->SetAccess(l);
    if (hubCard->kelbCompatibility)
        hubCard->kelbCompatibility->SetCompatibility(listing.kelbEligibility);

    if (auto* button = card.GetComponent<engine::ui::Button>()) {
        // A refilled card must not also open its former listing. The new listener shares ownership
        // of the listing, while the browser is held by a handle and checked at the click.
        button->onClick.RemoveAllListeners();
        engine::Handle<UI_HubListings_V2> owner(browser);
        button->onClick.AddListener([owner, l] {
            if (UI_HubListings_V2* live = owner.Get()) live->CardAction(l);
        });
    }
}

// The parameters are taken by value because the routine outlives the call: references could dangle
// once it waits for the answer.
engine::Routine<> UI_HubListings_V2::GetDigitialThread(Listing l,
                                                       engine::Handle<engine::SceneObject> card,
                                                       ListCompletion completion,
                                                       engine::ui::EventData eventData) {
    if (!l) co_return;
    engine::net::HttpResponse answer = co_await HubRequests::Send(
        HubRequests::DigitalThreadsUrl(TextOr(l->assetId), TextOr(l->creatorGroupId), limit));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    // A null or empty body is an asset without versions: nothing to list.
    std::vector<TQHubData::TQVersion> versions;
    // Parsing without exceptions turns malformed text into a discarded value, which is not null.
    // Such text therefore goes on to ReadArrayText and is logged there as an error, while a plain
    // "null" or an empty body leaves the list empty.
    nlohmann::json body = nlohmann::json::parse(answer.text, nullptr, false);
    if (!body.is_null() && !answer.text.empty()) {
        auto read = HubRecordReader::ReadArrayText<TQHubData::TQVersion>(answer.text);
        if (!read) {
            engine::log::Error(": Error: " + read.ErrorText());
            engine::log::Error(": HTTP Error: " + RedactSecrets(answer.text));
            co_return;
        }
        versions = std::move(*read);
    }
    // The card may have been destroyed during the wait, for example by a filter change; its handle
    // is then empty.
    if (card) PopulateDigitalThread(versions, *card, completion, eventData);
}

void UI_HubListings_V2::PopulateDigitalThread(
    const std::vector<TQHubData::TQVersion>& majorVersions, engine::SceneObject& card,
    const ListCompletion& completion, const engine::ui::EventData& eventData) {
    UI_HubListings_V2* browser = instance.Get();
    auto* hubCard = card.GetComponent<UI_HubCard>();
    UI_VersionDropdown* versions = hubCard ? hubCard->versionDropdown.Get() : nullptr;
    if (versions == nullptr) return;
    // Both lists grow together, so an option's index also finds its record. Later steps have to
    // keep them the same length and in the same order.
    std::vector<engine::ui::Dropdown::OptionData> options;
    std::vector<UI_VersionDropdownData::Record> records;
    for (const TQHubData::TQVersion& version : majorVersions) {
        if (!version.threads) continue;
        for (const TQHubData::TQThread& thread : *version.threads) {
            std::string iconName = UI_VersionDropdown::VersionIconName(
                thread.certifiedBy, thread.authorizedBy, thread.isMine);
            auto icon = browser ? HubSprites::Find(browser->listingSprites, iconName) : nullptr;
            options.push_back({RichText::Escape(TextOr(thread.versionLabel)), icon});
            records.emplace_back(thread);
        }
    }
    // An asset without versions has nothing to choose from: the list stays closed.
    if (options.empty()) {
        engine::log::Info("This asset has no versions to list");
        return;
    }
    // Moves the last entry to the front and shifts the rest back by one: A, B, C becomes C, A, B.
    // Both lists turn alike to stay paired. The empty case has to be gone by now, since rbegin() +
    // 1 would step outside an empty list.
    std::rotate(options.rbegin(), options.rbegin() + 1, options.rend());
    std::rotate(records.rbegin(), records.rbegin() + 1, records.rend());
    // The shown version starts selected, so choosing any other row is a change of value.
    const TQHubData::Text shownId = versions->dropdown && versions->dropdown->associatedListing
                                        ? versions->dropdown->associatedListing->listingId
                                        : TQHubData::Text();
    // The first row is selected when the card has no known version id or no thread carries it.
    int shown = 0;
    for (std::size_t index = 0; index < records.size(); ++index) {
        // Testing `shownId` first keeps a missing id from matching a thread that has none either.
        if (shownId && records[index].thread.assetVersionId == shownId) {
            shown = static_cast<int>(index);
            break;
        }
    }
    // The options go in before the value, which is an index into them, and both before the
    // completion that opens the list. An empty completion is skipped, as calling it would throw.
    versions->SetListOptions(std::move(options));
    versions->itemData = std::move(records);
    if (versions->dropdown) versions->dropdown->SetValueWithoutNotify(shown);
    if (completion) completion(eventData);
    versions->ConfigureDropdown();
}

// Expects a listing that is not null; PopulateCard returns before adding the click listener when
// it has none.
void UI_HubListings_V2::CardAction(const Listing& l) {
    // Both requests run on the browser, so that a sort or filter change, which clears the cards,
    // cancels them with the card that started them.
    if (l->isUnlocked) {
        if (openDetails) {
            openDetails(l);
        } else {
            engine::log::Info("The details page is not available yet");
        }
        return;
    }
    UI_PermissionsAccess::OpenPermissionTable(*this, TextOr(l->assetId), TextOr(l->creatorGroupId));
}

// The word boundary accepts a query after the extension but not a longer word: "car.GLB?v=2" gives
// ".GLB", "car.glbx" gives "NULL".
std::string UI_HubListings_V2::GetVistriumModelType(const std::string& url) {
    static const std::regex PATTERN(R"(\.(glb|gltf)\b)", std::regex::icase);
    return FirstMatch(url, PATTERN);
}

// Works like the model test and takes the first match: "a.mp3#t=5" gives ".mp3", while "a.mp4"
// gives "NULL".
std::string UI_HubListings_V2::GetAudioFileType(const std::string& url) {
    static const std::regex PATTERN(R"(\.(mp3|wav)\b)", std::regex::icase);
    return FirstMatch(url, PATTERN);
}
