/*
 * Fills the launch and view buttons of the details page for one listing record and styles the rows
 * of its version tree. A page filling calls ResetViewButton, then SetLaunchButton, and only if
 * that succeeds SetViewButton, which relies on the label and state the reset left behind. The
 * launch side works out an Android package name from the record and hands a click to the launcher
 * through a routine on this component. The view side picks a click action by asset type: models go
 * to the loadInVistrium hook, while video, audio and images open a popout from the main pane's
 * players.
 */
#include "src/hub/details/UI_DetailsRight.h"

#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/details/UI_VersionSub.h"
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"
#include "src/signin/launcher/AndroidLauncher.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cctype>

using TQHubData::TextOr;

namespace {

constexpr const char* VIEW_IN_VISTRIUM = "View in Vistrium";
constexpr const char* LAUNCH_IN_VISTRIUM = "Launch in Vistrium";
constexpr const char* NOT_COMPATIBLE = "Not Compatible";
constexpr const char* NOT_LAUNCHABLE = "Not Launchable";

// The file extension of an address, lower-cased: from the last "." of its path's last segment;
// "" without one. The query and fragment are no part of the file name.
std::string ExtensionOf(const std::string& address) {
    // Cutting the query first keeps its dots and slashes out of the search; without "?" or "#" the
    // whole address stays. For "files/v1.2/Robot.GLB?sig=a.b" the path is "files/v1.2/Robot.GLB",
    // its last slash is at 10 and its last dot at 16, which gives ".glb". For "files/v1.2/Robot"
    // the last dot, at 7, lies before that slash, so it belongs to a folder and the result is "".
    std::string path = address.substr(0, address.find_first_of("?#"));
    std::size_t segment = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (segment != std::string::npos && dot < segment)) return "";
    return engine::ToLowerAscii(path.substr(dot));
}

void LoadModel(const std::string& threeDAssetID, const std::string& assetName) {
    // The hook is tested at click time, so it can be set after the button was filled. Calling an
    // empty std::function would throw.
    if (UI_DetailsRight::loadInVistrium) {
        UI_DetailsRight::loadInVistrium(threeDAssetID, assetName, "");
    } else {
        engine::log::Info("Vistrium is not available yet");
    }
}

}  // namespace

// Looks below the launch area with inactive objects included, because FillLaunch hides the area
// before it writes "Not Launchable" to the label. Null when there is no area or no text below it.
engine::ui::Text* UI_DetailsRight::LaunchLabel() const {
    return detailsLaunch ? detailsLaunch->GetComponentInChildren<engine::ui::Text>(
                               engine::IncludeInactive::Yes)
                         : nullptr;
}

engine::ui::Text* UI_DetailsRight::ViewLabel() const {
    return launchVistriumButton
               ? launchVistriumButton->Owner().GetComponentInChildren<engine::ui::Text>(
                     engine::IncludeInactive::Yes)
               : nullptr;
}

// Changes neither labels nor click actions. The state setters switch the buttons on again once the
// new record is known.
void UI_DetailsRight::DisableButtons() {
    if (detailsLaunchButton) detailsLaunchButton->interactable = false;
    if (launchVistriumButton) launchVistriumButton->interactable = false;
}

void UI_DetailsRight::SetLaunchState(const std::string& label, bool interactable) {
    if (engine::ui::Text* text = LaunchLabel()) text->text = label;
    if (detailsLaunchButton) detailsLaunchButton->interactable = interactable;
}

void UI_DetailsRight::SetViewState(const std::string& label, bool interactable) {
    if (engine::ui::Text* text = ViewLabel()) text->text = label;
    if (launchVistriumButton) launchVistriumButton->interactable = interactable;
}

void UI_DetailsRight::ResetViewButton() {
    SetViewState(VIEW_IN_VISTRIUM, true);
    if (launchVistriumButton) launchVistriumButton->onClick.RemoveAllListeners();
}

// Turns the outcome of FillLaunch into a yes or no. A listing that cannot be launched still counts
// as success; false means the record itself was unusable, and PopulateDetailsRight then skips the
// view button and the permissions.
bool UI_DetailsRight::SetLaunchButton(const Details& details) {
    std::optional<std::string> error = FillLaunch(details);
    if (!error) return true;
    engine::log::Error("Pulling details for this listing failed with message: " + *error);
    SetLaunchState("Error", false);
    return false;
}

// Returns an error text when the record or its asset type is absent, and nullopt in every other
// case, including "Not Launchable" and "Not Installed".
std::optional<std::string> UI_DetailsRight::FillLaunch(const Details& details) {
    if (!details) return std::string("no details");
    if (!details->assetType) return std::string("the listing has no asset type");
    // A substring test on the lower-cased type, so "App" and "WebApp" both pass. Other types lose
    // the whole launch area, and the label and state are set as well so that nothing of an earlier
    // app remains.
    if (engine::ToLowerAscii(*details->assetType).find("app") == std::string::npos) {
        if (detailsLaunch) detailsLaunch->SetActive(false);
        SetLaunchState(NOT_LAUNCHABLE, false);
        return std::nullopt;
    }
    if (detailsLaunch) detailsLaunch->SetActive(true);
    if (detailsLaunchButton) {
        detailsLaunchButton->interactable = true;
        // The same button serves one listing after another. Without this, a click would also run
        // the launch action of the app shown before.
        detailsLaunchButton->onClick.RemoveAllListeners();
    }
    std::string packageName;
    // Only the first distribution is looked at. An absent list, an empty list and a first entry
    // without a name are logged differently or not at all, but all leave packageName empty for the
    // check below.
    if (!details->distributions) {
        engine::log::Warning("No distribution data found for this listing...");
    } else if (details->distributions->empty()) {
        engine::log::Error("Distribution data found list is empty.");
    } else if (const auto& name = details->distributions->front().appPackageName) {
        packageName = RichText::WithoutParagraphTags(*name);
    }

    // The order matters: the name must be present and pass validation before it is used to ask
    // whether the app is installed. Just the last successful case adds a click action.
    if (packageName.empty()) {
        engine::log::Error("Package name was empty or incorrect.");
        SetLaunchState(NOT_LAUNCHABLE, false);
    } else if (!AndroidLauncher::ValidatePackageName(packageName)) {
        engine::log::Warning("Invalid package name: " + packageName + ". Disabling launch button.");
        SetLaunchState(NOT_LAUNCHABLE, false);
    } else if (AndroidLauncher::CheckAppInstalled(packageName)) {
        SetLaunchState("Launch", true);
        if (detailsLaunchButton) {
            // The click can come long after this call, so the action holds copies of the two
            // strings and a handle that is tested first, not a bare pointer to the pane.
            engine::Handle<UI_DetailsRight> self(this);
            std::string appId = TextOr(details->assetId);
            detailsLaunchButton->onClick.AddListener([self, appId, packageName] {
                if (self) self->StartRoutine(self->Launch(appId, packageName));
            });
        }
    } else {
        SetLaunchState("Not Installed", false);
    }
    return std::nullopt;
}

// Takes its strings by value because a coroutine's frame must own what it uses after a suspension;
// references into the click action could dangle.
engine::Routine<> UI_DetailsRight::Launch(std::string appId, std::string packageName) {
    // The launcher logs its own failures; the page shows nothing more.
    co_await AndroidLauncher::AppHandoff(std::move(appId), std::move(packageName));
}

// Needs a non-null record, which SetLaunchButton has checked by then. The types are tested as
// substrings in the order model, video, audio, image, and the first hit wins. The last three leave
// label and state alone, so they show what ResetViewButton set.
void UI_DetailsRight::SetViewButton(const Details& details) {
    const std::string type = engine::ToLowerAscii(TextOr(details->assetType));
    engine::ui::Button* button = launchVistriumButton.Get();
    // Replaces whatever actions the button had, so one click runs one action. The bare button
    // pointer is fine here because this helper is used only during the call; the actions handed to
    // it do not hold it.
    auto setAction = [button](std::function<void()> action) {
        if (button == nullptr) return;
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(std::move(action));
    };
    auto showArea = [this](bool shown) {
        if (detailsLaunchVistrium) detailsLaunchVistrium->SetActive(shown);
    };

    if (type.find("model") != std::string::npos) {
        showArea(true);
        // Cleared up front because the "Not Compatible" case below adds no action of its own that
        // would replace the old one.
        if (button) button->onClick.RemoveAllListeners();
        const std::string preview = TextOr(details->threeDPreviewFileName);
        const std::string versionName = TextOr(details->versionName);
        const TQHubData::TQPackage* package = details->packages && !details->packages->empty()
                                                  ? &details->packages->front()
                                                  : nullptr;
        // The preview file has priority, and the text "NULL" is how GetVistriumModelType reports a
        // file it has no type for. Failing that, the first package counts if its address ends in
        // .glb or .gltf in any letter case. Each case passes its own upload id: the preview's or
        // the package's.
        if (!preview.empty() && UI_HubListings_V2::GetVistriumModelType(preview) != "NULL") {
            SetViewState(LAUNCH_IN_VISTRIUM, true);
            std::string fileId = TextOr(details->threeDPreviewFileUploadId);
            setAction([fileId, versionName] { LoadModel(fileId, versionName); });
        } else if (package != nullptr && package->downloadUrl &&
                   (ExtensionOf(*package->downloadUrl) == ".glb" ||
                    ExtensionOf(*package->downloadUrl) == ".gltf")) {
            SetViewState(LAUNCH_IN_VISTRIUM, true);
            std::string fileId = TextOr(package->uploadFileId);
            setAction([fileId, versionName] { LoadModel(fileId, versionName); });
        } else {
            SetViewState(NOT_COMPATIBLE, false);
        }
        return;
    }
    if (type.find("video") != std::string::npos) {
        showArea(true);
        // The main pane is looked up when the button is clicked, not when it is filled, so the
        // action uses the pane that exists at that moment.
        setAction([] {
            // The hub panel goes away first; without a panel registry the window still opens.
            if (UIManager* manager =
                    engine::World::Current().FindFirst<UIManager>(engine::IncludeInactive::Yes)) {
                manager->CloseUI("UI_ORVEL_Hub");
            }
            UI_DetailsMain* main = UI_HubDetails_V2::uiDetailsMain.Get();
            if (main != nullptr && main->videoPlayer)
                main->videoPlayer->CreatePopoutVideo(*main->videoPlayer);
        });
        return;
    }
    if (type.find("audio") != std::string::npos) {
        showArea(true);
        setAction([] {
            UI_DetailsMain* main = UI_HubDetails_V2::uiDetailsMain.Get();
            if (main != nullptr && main->audioPlayer)
                main->audioPlayer->CreatePopoutAudio(*main->audioPlayer);
        });
        return;
    }
    if (type.find("image") != std::string::npos) {
        showArea(true);
        std::string title = TextOr(details->name);
        // Unlike the video and audio actions, this one keeps a handle taken now, together with the
        // title of this listing. The picture itself is read at the click, so it is the one on
        // display then.
        engine::Handle<UI_DetailsMain> main = UI_HubDetails_V2::uiDetailsMain;
        setAction([title, main] {
            if (main && main->imagePlayer)
                main->imagePlayer->CreatePopoutImage(title, main->displayImage.Get());
        });
        return;
    }
    // Types that match none of the above, such as a plain "app" or "document", have nothing to
    // view, so the area is hidden.
    showArea(false);
}

// Each state sets only the parts it names and undoes nothing of an earlier state. The production
// and sandbox states change just the environment icon. "Archived" swaps the icon, empties the two
// others, dims the number, replaces the title with a status text and blocks selection. Missing
// parts of the row are skipped one by one.
void UI_DetailsRight::SetListVersionEnvironmentType(const std::string& chip,
                                                    UI_VersionSub* version) {
    if (version == nullptr) return;
    const engine::ui::Color dimIcon{1.0f, 1.0f, 1.0f, 0.5f};
    const engine::ui::Color dimNumber =
        engine::ui::Color{43.0f / 255.0f, 43.0f / 255.0f, 43.0f / 255.0f, 0.5f};
    const engine::ui::Color dimTitle =
        engine::ui::Color{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.5f};
    auto environment = [&](const std::shared_ptr<engine::ui::Sprite>& sprite) {
        if (version->environmentIcon) version->environmentIcon->sprite = sprite;
    };
    auto dimIcons = [&] {
        if (version->orgIcon) version->orgIcon->color = dimIcon;
        if (version->remixIcon) version->remixIcon->color = dimIcon;
    };
    auto clearIcons = [&] {
        if (version->orgIcon) version->orgIcon->sprite.reset();
        if (version->remixIcon) version->remixIcon->sprite.reset();
    };
    auto dimNumberText = [&] {
        if (version->versionNumber) version->versionNumber->color = dimNumber;
    };
    // The title gives way to the status text, whose parent object is switched on along with it.
    // With a null text the title is hidden and no status appears, which is what "Moderation" uses.
    auto status = [&](const char* text) {
        if (version->versionTitle) version->versionTitle->Owner().SetActive(false);
        if (text == nullptr) return;
        if (version->versionStatus) {
            if (engine::SceneObject* area = version->versionStatus->Owner().Parent())
                area->SetActive(true);
            version->versionStatus->Owner().SetActive(true);
            version->versionStatus->text = text;
        }
    };
    auto notSelectable = [&] {
        if (auto* toggle = version->Owner().GetComponent<engine::ui::Toggle>())
            toggle->interactable = false;
    };

    if (chip == "production" || chip == "ProductionMyOrg") {
        environment(productionMyOrgSprite);
    } else if (chip == "sandbox" || chip == "SandboxMyOrg") {
        environment(sanboxMyOrgSprite);
    } else if (chip == "Locked" || chip == "ArchivedMyOrg") {
        // These two states look alike except for the environment icon. The title stays visible but
        // dimmed, since no status text takes its place.
        environment(chip == "Locked" ? lockedSprite : archivedMyOrgSprite);
        dimIcons();
        dimNumberText();
        if (version->versionTitle) version->versionTitle->color = dimTitle;
        notSelectable();
    } else if (chip == "Archived") {
        environment(archivedSprite);
        clearIcons();
        dimNumberText();
        status("Archived");
        notSelectable();
    } else if (chip == "ModerationMyOrg") {
        environment(moderationSprite);
        dimIcons();
        dimNumberText();
        status("Under Moderation");
        notSelectable();
    } else if (chip == "Moderation") {
        environment(nullptr);
        clearIcons();
        dimNumberText();
        status(nullptr);
        notSelectable();
    } else if (chip == "Suspended") {
        environment(suspendedSprite);
        status("Suspended");
    }
}
