/*
 * Opens the details page for one listing and fills its panes in stages from several requests.
 * OpenDetails fetches the record, shows the page and fills the main pane, then leaves the rest to
 * a second routine on the controller: GetThreadDetails loads the versions, GetOriginalDetails the
 * version to compare with, and after that the left pane, the right pane and the permissions
 * follow. An app's services load in a third routine. The stages share one record through a shared
 * pointer and add to it as they go. Start must have run first, since the static functions find the
 * page through `instance`.
 */
#include "src/hub/details/UI_HubDetails_V2.h"

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/details/UI_ComparisonModel.h"
#include "src/hub/details/UI_ComparisonVideo.h"
#include "src/hub/details/UI_DetailsLeft.h"
#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_ServicesUtilized.h"
#include "src/hub/details/UI_VersionTree.h"
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_CardTypeSprites.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"
#include "src/hub/requests/HubRequests.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageCarousel.h"
#include "src/media/UI_VideoPlayer.h"
#include "src/signin/connection/SecretRedaction.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>

using TQHubData::TextOr;

namespace {

constexpr int THREAD_LIMIT = 100;

// Accepts null so that callers can pass the Get() of a handle that was never set or whose object
// is gone.
void SetShown(engine::SceneObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

// Searches the controller's world first and the current one only when there is no controller.
// Inactive objects are included because panes may still be hidden while they are being filled. The
// result can be null, and HasCurrent is asked before Current is used.
template <typename T>
T* FindInScene() {
    if (UI_HubDetails_V2* controller = UI_HubDetails_V2::instance.Get()) {
        return controller->GetWorld().FindFirst<T>(engine::IncludeInactive::Yes);
    }
    return engine::World::HasCurrent()
               ? engine::World::Current().FindFirst<T>(engine::IncludeInactive::Yes)
               : nullptr;
}

// The pointer refers into the record's own list, so it is valid only while the record lives and
// its packages are not changed.
const TQHubData::TQPackage* FirstPackage(const TQHubData::TQDetails& details) {
    return details.packages && !details.packages->empty() ? &details.packages->front() : nullptr;
}

}  // namespace

// Publishes this page and its main pane to the static functions. Until this has run, StartOpening
// refuses every opening.
void UI_HubDetails_V2::Start() {
    instance = this;
    uiDetailsMain = Owner().GetComponentInChildren<UI_DetailsMain>(engine::IncludeInactive::Yes);
}

// With no controller it returns false before stopping anything. Otherwise the follow-up routines
// are stopped before the new opening starts, so a late answer for the earlier listing cannot fill
// the panes of the new one. Without an owner the opening runs on the controller itself.
bool UI_HubDetails_V2::StartOpening(engine::Component* owner, engine::Routine<> opening) {
    UI_HubDetails_V2* controller = instance.Get();
    if (controller == nullptr) {
        engine::log::Error("The details page is not ready; the listing's details stop here");
        return false;
    }
    // The later links and the app record of an older opening are not this one's either.
    controller->chain.Stop();
    controller->scopes.Stop();
    controller->opening.Start(owner ? *owner : *controller, std::move(opening));
    return true;
}

bool UI_HubDetails_V2::GetHubDetails(Listing listing, bool refreshVersionTree) {
    // The id is read out before `listing` is moved into the routine; a null listing gives an empty
    // id.
    std::string listingId = listing ? TextOr(listing->listingId) : std::string();
    // A card's opening runs on the browser: clearing the cards (a sort or filter change) stops
    // its details request, so the page never opens over the new grid.
    return StartOpening(
        UI_HubListings_V2::instance.Get(),
        OpenDetails(std::move(listingId), std::move(listing), Origin::Card, refreshVersionTree));
}

// Openings from the version tree have no card behind them: there is no organisation icon to carry
// over, and a failed request is logged without showing the error panel.
bool UI_HubDetails_V2::GetHubDetails(std::string listingId, bool refreshVersionTree) {
    return StartOpening(
        nullptr, OpenDetails(std::move(listingId), nullptr, Origin::Tree, refreshVersionTree));
}

engine::Routine<> UI_HubDetails_V2::OpenDetails(std::string listingId, Listing listing,
                                                Origin origin, bool refreshVersionTree) {
    // Done before the request, because PopulateDetailsMain only adds pictures to the carousel and
    // would otherwise append to those of the listing shown before.
    if (UI_HubDetails_V2* controller = instance.Get()) {
        if (controller->imageCarousel) controller->imageCarousel->ClearPreviewImages();
    }
    // The buttons belong to the right pane of this opening, which is not filled yet.
    if (auto* right = FindInScene<UI_DetailsRight>()) right->DisableButtons();

    engine::net::HttpResponse answer =
        co_await HubRequests::Send(HubRequests::ListingDetailsUrl(listingId));
    // On a failed request the page is not switched over, so the listings stay as they are. An
    // answer that cannot be read ends the same way but is only logged, whatever the origin.
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        if (origin == Origin::Card) {
            UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
            if (browser != nullptr && browser->ORVEL_Error)
                browser->ORVEL_Error->ShowError(answer.error, true, "Try Again");
        }
        co_return;
    }
    auto read = HubRecordReader::ReadText<TQHubData::TQDetails>(answer.text);
    if (!read) {
        engine::log::Error(": Error: " + read.ErrorText());
        co_return;
    }
    // Shared because the later stages outlive this routine and write the versions, the original
    // and the app record into the same object.
    Details details = std::make_shared<TQHubData::TQDetails>(std::move(*read));

    // The scene may have changed during the wait, so the controller is looked up again and not
    // carried across the co_await.
    UI_HubDetails_V2* controller = instance.Get();
    if (controller == nullptr) co_return;
    // The later links run on the controller, whoever started the opening.
    controller->chain.Start(*controller, GetThreadDetails(details, refreshVersionTree));
    // Replaces the icon id from the answer with the card's. It has to come before
    // PopulateDetailsMain, which reads orgIcon to load the picture.
    if (origin == Origin::Card && listing) details->orgIcon = listing->orgIcon;
    if (controller->ImageVideoViewer) {
        engine::SceneObject& viewer = *controller->ImageVideoViewer;
        // Switches on the first two children at most, the same ones ShowListings switches off.
        // With a single child the bound is min(2, 1) = 1, so no missing child is asked for.
        for (std::size_t index = 0; index < std::min<std::size_t>(2, viewer.ChildCount());
             ++index) {
            viewer.Child(index).SetActive(true);
        }
    }
    SetShown(controller->DetailsLeft.Get(), true);
    SetShown(controller->DetailsRight.Get(), true);
    SetShown(controller->ListingTypes.Get(), false);
    SetShown(controller->Filters.Get(), false);
    PopulateDetailsMain(details);
}

// Loads the versions that belong to the record's asset and creator group. A failed or unreadable
// answer ends the chain here: the main pane, filled by OpenDetails, stays, but the left and right
// panes are not filled from this record.
engine::Routine<> UI_HubDetails_V2::GetThreadDetails(Details details, bool refreshVersionTree) {
    engine::net::HttpResponse answer = co_await HubRequests::Send(HubRequests::DigitalThreadsUrl(
        TextOr(details->assetId), TextOr(details->creatorGroupId), THREAD_LIMIT));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    auto read = HubRecordReader::ReadArrayText<TQHubData::TQVersion>(answer.text);
    if (!read) {
        engine::log::Error(": Error: " + read.ErrorText());
        co_return;
    }
    // Must be stored before the next stage, which takes the original from it; the version tree is
    // built from it later.
    details->associatedThread = std::move(*read);
    co_await GetOriginalDetails(details, refreshVersionTree);
}

engine::Routine<> UI_HubDetails_V2::GetOriginalDetails(Details details, bool refreshVersionTree) {
    // The original version is the first thread of the first major version. Without one the page
    // has no original to compare with and goes on.
    const auto& versions = details->associatedThread;
    // The tests run from left to right, so front() is reached only on lists that are present and
    // not empty. With major versions [1: a, b] and [2: c], the original is a.
    bool hasOriginal = versions && !versions->empty() && versions->front().threads &&
                       !versions->front().threads->empty();
    if (hasOriginal) {
        std::string originalId = TextOr(versions->front().threads->front().assetVersionId);
        engine::net::HttpResponse answer =
            co_await HubRequests::Send(HubRequests::ListingDetailsUrl(originalId));
        // A known original that cannot be loaded ends the chain, unlike a listing without
        // versions, which goes on to both panes with originalDetails unset.
        if (!answer.Succeeded()) {
            HubRequests::LogStandardFailure(answer);
            co_return;
        }
        auto read = HubRecordReader::ReadText<TQHubData::TQDetails>(answer.text);
        if (!read) {
            engine::log::Error(": Error: " + read.ErrorText());
            co_return;
        }
        details->originalDetails = std::make_shared<TQHubData::TQDetails>(std::move(*read));
    } else {
        engine::log::Info("This listing has no version threads, so no original version");
    }
    // The left pane comes after the original is stored, because its comparison tables read it.
    // Permissions are requested only when the right pane exists and its launch section could be
    // filled.
    PopulateDetailsLeft(details);
    if (PopulateDetailsRight(details, refreshVersionTree)) co_await PopulatePermissions(details);
}

// The pane is found before the request and held by a handle, so the check after the wait notices
// if it has gone in the meantime. A failure leaves the table untouched.
engine::Routine<> UI_HubDetails_V2::PopulatePermissions(Details details) {
    engine::Handle<UI_DetailsRight> right = FindInScene<UI_DetailsRight>();
    engine::net::HttpResponse answer = co_await HubRequests::Send(HubRequests::AssetPermissionsUrl(
        TextOr(details->assetId), TextOr(details->creatorGroupId)));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    engine::log::Info(RedactSecrets(answer.text));
    auto read = HubRecordReader::ReadText<TQHubData::TQPermission>(answer.text);
    if (!read) {
        engine::log::Error(": Error: " + read.ErrorText());
        co_return;
    }
    if (right && right->permissionTable)
        right->permissionTable->PopulateTable(*read, TextOr(details->creatorHandle));
}

// Fills the texts, then chooses one of four layouts: video, image, audio, or the general one with
// the carousel. The panes are reused between listings, so each layout sets the visibility of the
// shared areas itself instead of relying on what the previous one left.
void UI_HubDetails_V2::PopulateDetailsMain(const Details& details) {
    UI_DetailsMain* main = uiDetailsMain.Get();
    UI_HubDetails_V2* controller = instance.Get();
    if (main == nullptr || controller == nullptr) {
        engine::log::Error("The details page has no main pane");
        return;
    }
    const TQHubData::TQDetails& record = *details;
    if (main->listingName) main->listingName->text = RichText::Escape(TextOr(record.name));
    if (main->orgName) main->orgName->text = RichText::Escape(TextOr(record.creatorGroupName));
    if (main->dateText) main->dateText->text = RichText::Escape(TextOr(record.created));
    main->orgIconId = TextOr(record.orgIcon);
    main->SetOrgIcon(main->orgIconId);

    engine::SceneObject* placeholder = main->PlaceholderArea();
    engine::SceneObject* pictureArea = main->PictureArea();
    // Both start hidden; just the branches that need the placeholder or the single picture switch
    // them on again.
    SetShown(placeholder, false);
    SetShown(main->imageAsset.Get(), false);
    const std::string type = TextOr(record.assetType);
    const std::string lower = engine::ToLowerAscii(type);
    if (main->assetType) main->assetType->UpdateAssetType(type);

    // The audio display belongs to the listings browser, not to this page, so it is absent when
    // there is no browser.
    UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get();
    engine::SceneObject* displayAudio = browser ? browser->DisplayAudio.Get() : nullptr;
    engine::SceneObject* audioPane = main->audioPlayer ? &main->audioPlayer->Owner() : nullptr;
    engine::SceneObject* carouselObject =
        controller->imageCarousel ? &controller->imageCarousel->Owner() : nullptr;
    auto setVideoActive = [main](bool value) {
        if (main->videoPlayer) main->videoPlayer->SetActive(value);
    };
    const TQHubData::TQPackage* package = FirstPackage(record);
    const std::string thumbnail = TextOr(record.listingThumbnailId);

    if (type == "video") {
        SetShown(main->imageScrollView.Get(), false);
        SetShown(pictureArea, false);
        setVideoActive(true);
        SetShown(displayAudio, false);
        SetShown(audioPane, false);
        // Without a package there is no file id to give the player. The layout stays as set above
        // and the listing is named in the log.
        if (package == nullptr) {
            engine::log::Warning("The video listing " + TextOr(record.listingId) +
                                 " has no file to play");
        } else if (main->videoPlayer) {
            main->videoPlayer->PopulateVideo(TextOr(package->uploadFileId),
                                             TextOr(package->packageName));
        }
        return;
    }
    if (lower == "image") {
        SetShown(main->imageScrollView.Get(), true);
        SetShown(pictureArea, true);
        setVideoActive(false);
        SetShown(displayAudio, false);
        SetShown(audioPane, false);
        // The thumbnail is the picture itself here. Without one, the picture area shown a few
        // lines above is hidden again and the placeholder appears with the "error" icon.
        if (thumbnail.empty()) {
            SetShown(pictureArea, false);
            if (main->DisplayIcon)
                main->DisplayIcon->sprite = UI_CardTypeSprites::GetCardSprite("error");
            SetShown(placeholder, true);
            SetShown(main->imageAsset.Get(), false);
        } else {
            if (auto* areaImage =
                    pictureArea ? pictureArea->GetComponent<engine::ui::Image>() : nullptr) {
                areaImage->sprite.reset();
            }
            main->SetDisplayImageId(thumbnail);
            SetShown(main->imageAsset.Get(), true);
        }
        // An image listing uses the single picture, so the carousel is put away; the general
        // layout brings it back.
        SetShown(carouselObject, false);
        return;
    }
    if (lower == "audio") {
        SetShown(main->imageScrollView.Get(), false);
        SetShown(pictureArea, false);
        setVideoActive(false);
        SetShown(audioPane, true);
        if (package == nullptr) {
            engine::log::Warning("The audio listing " + TextOr(record.listingId) +
                                 " has no file to play");
        } else if (main->audioPlayer) {
            main->audioPlayer->PopulateAudio(TextOr(package->uploadFileId),
                                             TextOr(package->packageName));
        }
        SetShown(displayAudio, true);
        return;
    }

    // The general layout, reached by types such as apps, models and documents that none of the
    // branches above returned for.
    SetShown(main->imageScrollView.Get(), true);
    SetShown(pictureArea, true);
    setVideoActive(false);
    SetShown(displayAudio, false);
    SetShown(audioPane, false);
    // An image listing before this one hid the carousel; this layout needs it.
    SetShown(carouselObject, true);
    // Makes sure that one picture at most is added as the selected one. With thumbnail t and
    // previews a and b, t gets true and both previews false. Without a thumbnail, a gets true and
    // b false.
    bool selected = false;
    if (thumbnail.empty()) {
        SetShown(pictureArea, false);
        // The placeholder icon normally follows the asset type. A document is shown by the file
        // type of its first package, or as "error" when that is unknown.
        std::string key = type;
        if (type == "document") {
            if (package != nullptr && package->fileType) {
                key = *package->fileType;
            } else {
                engine::log::Error("The document listing " + TextOr(record.listingId) +
                                   " has no package type");
                key = "error";
            }
        }
        if (main->DisplayIcon) main->DisplayIcon->sprite = main->SetDisplayIcon(key);
        SetShown(placeholder, true);
    } else {
        if (auto* areaImage =
                pictureArea ? pictureArea->GetComponent<engine::ui::Image>() : nullptr) {
            areaImage->sprite.reset();
        }
        if (controller->imageCarousel)
            controller->imageCarousel->CreatePreviewImage(thumbnail, true, type == "app");
        selected = true;
    }
    if (record.previewImages && controller->imageCarousel) {
        for (const auto& preview : *record.previewImages) {
            controller->imageCarousel->CreatePreviewImage(TextOr(preview.imageId), !selected,
                                                          false);
            selected = true;
        }
    }
}

// Shows the about block for an original and the version block for a later version, hiding the
// other, since the pane may still show the previous listing. Then it settles the services panel
// and the comparison tables by asset type.
void UI_HubDetails_V2::PopulateDetailsLeft(const Details& details) {
    UI_DetailsLeft* left = FindInScene<UI_DetailsLeft>();
    if (left == nullptr) {
        engine::log::Error("The details page has no left pane");
        return;
    }
    TQHubData::TQDetails& record = *details;
    // The stripped text is written back to the record, so the field holds a value from here on and
    // can be dereferenced on the next line, even if none was received. The escaped form stays
    // local, which keeps the record free of display escapes.
    record.description = RichText::WithoutParagraphTags(TextOr(record.description));
    const std::string description = RichText::Escape(*record.description);
    if (record.isOriginal) {
        SetShown(left->detailsAbout.Get(), true);
        SetShown(left->detailsVersion.Get(), false);
        if (left->aboutText) left->aboutText->text = description;
    } else {
        SetShown(left->detailsAbout.Get(), false);
        SetShown(left->detailsVersion.Get(), true);
        if (left->versionNameText) {
            left->versionNameText->text =
                RichText::Escape(TextOr(record.versionLabel) + " " + TextOr(record.versionName));
        }
        if (left->versionInfoText) left->versionInfoText->text = description;
    }
    const std::string lower = engine::ToLowerAscii(TextOr(record.assetType));
    // Types without "app" in them hide the services panel. For apps the list loads in its own
    // routine, so the rest of the pane does not wait for that request.
    if (lower.find("app") == std::string::npos) {
        SetShown(left->detailsServices.Get(), false);
    } else {
        // The panel would otherwise keep its template look: an app lists its own services.
        if (UI_HubDetails_V2* controller = instance.Get())
            controller->scopes.Start(*controller, PopulateScopes(details));
    }
    // A table shows only if the type contains the word and this is not the original, which has no
    // earlier version to be set against. For a later version of type "3DModel" the lower-cased
    // "3dmodel" contains "model", so the model table is filled and the video table hidden. Hiding
    // also clears away the table of a previous listing.
    auto compare = [&](const engine::Handle<engine::SceneObject>& table, const char* type,
                       auto populate) {
        bool shown = lower.find(type) != std::string::npos && !record.isOriginal;
        SetShown(table.Get(), shown);
        if (shown && table) populate(*table);
    };
    compare(left->comparisonTableModel, "model", [&](engine::SceneObject& table) {
        if (auto* model = table.GetComponent<UI_ComparisonModel>()) model->PopulateTable(record);
    });
    compare(left->comparisonTableVideo, "video", [&](engine::SceneObject& table) {
        if (auto* video = table.GetComponent<UI_ComparisonVideo>()) video->PopulateTable(record);
    });
}

// Ends quietly when there is no left pane or no services panel. The panel is kept as a handle
// because it is used again after the request, when it may be gone.
engine::Routine<> UI_HubDetails_V2::PopulateScopes(Details details) {
    UI_DetailsLeft* left = FindInScene<UI_DetailsLeft>();
    engine::Handle<engine::SceneObject> panelObject =
        left ? left->detailsServices : engine::Handle<engine::SceneObject>();
    engine::Handle<UI_ServicesUtilized> panel =
        panelObject ? panelObject->GetComponent<UI_ServicesUtilized>() : nullptr;
    if (!panel) co_return;
    // Shown first: the panel takes its icons in order when it first wakes.
    panelObject->SetActive(true);
    // Emptied before the request, so that a slow or failed answer does not leave another app's
    // services on show.
    panel->ResetList();
    engine::net::HttpResponse answer =
        co_await HubRequests::Send(HubRequests::AppRecordUrl(TextOr(details->mongoAssetId)));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    auto read = HubRecordReader::ReadText<TQHubData::TQMongoListing>(answer.text);
    if (!read) {
        engine::log::Error(": Error: " + read.ErrorText());
        co_return;
    }
    details->mongoListing = std::make_shared<TQHubData::TQMongoListing>(std::move(*read));
    // An app without a scopes list still reaches SetServices, with an empty list.
    static const std::vector<std::string> NO_SCOPES;
    if (panel) {
        panel->SetServices(details->mongoListing->scopes ? *details->mongoListing->scopes
                                                         : NO_SCOPES);
    }
}

// Returns whether the permissions should be loaded: false without a right pane or when
// SetLaunchButton reports an unusable record.
bool UI_HubDetails_V2::PopulateDetailsRight(const Details& details, bool refreshVersionTree) {
    UI_DetailsRight* right = FindInScene<UI_DetailsRight>();
    if (right == nullptr) {
        engine::log::Error("The details page has no right pane");
        return false;
    }
    // Has to come before SetViewButton, which for video, audio and images keeps the label and
    // state set here.
    right->ResetViewButton();
    // When the caller asks for no refresh, the existing tree stays as it is. Otherwise it is
    // rebuilt from the loaded versions, or from an empty list when there are none, with this
    // listing's id passed along.
    if (refreshVersionTree && right->versionTree) {
        static const std::vector<TQHubData::TQVersion> NO_VERSIONS;
        right->versionTree->CreateVersionTree(
            details->associatedThread ? *details->associatedThread : NO_VERSIONS,
            TextOr(details->listingId), *right);
    }
    if (!right->SetLaunchButton(details)) return false;
    right->SetViewButton(details);
    return true;
}

// The way back from the page: it reverses what OpenDetails did to the viewer's first two children,
// the listing types and the filters. The contents of the panes are left in place, to be
// overwritten by the next opening.
void UI_HubDetails_V2::ShowListings() {
    if (ImageVideoViewer) {
        for (std::size_t index = 0;
             index < std::min<std::size_t>(2, ImageVideoViewer->ChildCount()); ++index) {
            ImageVideoViewer->Child(index).SetActive(false);
        }
    }
    SetShown(ListingTypes.Get(), true);
    SetShown(Filters.Get(), true);
}
