/*
 * Builds the details page in code, placing its objects and filling the component handles that the
 * page logic reads later. BuildDetailsPage creates the page and its controller first, then
 * BuildMain, BuildLeft and BuildRight fill one pane each, and the panes are handed to the
 * controller and the listings browser. Several blocks start inactive and wait for the page logic
 * to show them. The two version tree builders stand apart: they are registered by name as
 * templates and are not called while the page is built.
 */
#include "src/hub/details/DetailsPrefab.h"

#include "src/hub/details/UI_ComparisonModel.h"
#include "src/hub/details/UI_ComparisonVideo.h"
#include "src/hub/details/UI_DetailsLeft.h"
#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/details/UI_Service.h"
#include "src/hub/details/UI_ServicesUtilized.h"
#include "src/hub/details/UI_VersionMain.h"
#include "src/hub/details/UI_VersionSub.h"
#include "src/hub/details/UI_VersionTree.h"
#include "src/hub/listings/HubSprites.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/permissions/PermissionTablePrefab.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"
#include "src/media/MediaPrefabs.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageCarousel.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::World;

// The layouts below add up when positions count from the centre of the parent. On the 1600 wide
// page, Details1 at -400 and 780 wide spans -790 to -10, and Details2 at 400 spans 10 to 790,
// which leaves a gap of 20 between them.
SceneObject& Node(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                  glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

ui::Text& Label(World& world, const char* name, SceneObject* parent, const std::string& text,
                glm::vec2 size, glm::vec2 position) {
    return ui::MakeText(world, name, parent, text, size, position);
}

// The size is fixed at 300 by 60, so the area around such a button needs at least that room; the
// launch areas are 360 by 70.
ui::Button& PushButton(World& world, const char* name, SceneObject* parent, const std::string& text,
                       glm::vec2 position) {
    return ui::MakeButton(world, name, parent, text, {300.0f, 60.0f}, position);
}

// A block that the code shows and hides, empty until its part of the page exists.
SceneObject& Hidden(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                    glm::vec2 position) {
    SceneObject& object = Node(world, name, parent, size, position);
    object.SetActive(false);
    return object;
}

// The status pictures share one sheet, so the name has to be that of a sprite in it.
std::shared_ptr<ui::Sprite> Status(const char* name) {
    return HubSprites::Find(HubSprites::LoadSheet("Sprites/UI_Statuses_1"), name);
}

ui::Image& Picture(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                   glm::vec2 position) {
    return ui::MakeImage(world, name, parent, size, position);
}

// A major version's block: its icon and the object its rows go under.
SceneObject& BuildVersionMain(World& world, SceneObject* parent) {
    SceneObject& block = Node(world, "MajorVersion", parent, {360.0f, 160.0f});
    // The block is returned inactive with both handles set, so its icon and rows can be filled in
    // before it shows.
    block.SetActive(false);
    auto& main = block.AddComponent<UI_VersionMain>();
    main.versionIcon = &Node(world, "VersionIcon", &block, {40.0f, 40.0f}, {-150.0f, 50.0f})
                            .AddComponent<ui::RawImage>();
    main.versions = &Node(world, "Versions", &block, {300.0f, 120.0f}, {30.0f, -20.0f});
    return block;
}

// A version's row. Its toggle opens the version through the tree it sits in.
SceneObject& BuildVersionSub(World& world, SceneObject* parent) {
    SceneObject& row = Node(world, "Version", parent, {300.0f, 40.0f});
    row.SetActive(false);
    row.AddComponent<ui::Image>();
    // The toggle and UI_VersionSub sit on the row object itself, because
    // UI_DetailsRight::SetListVersionEnvironmentType looks for the Toggle on the object that owns
    // the UI_VersionSub. If the toggle moved to a child, it would not be found there and the row
    // of a locked or archived version would stay selectable.
    auto& toggle = row.AddComponent<ui::Toggle>();
    auto& sub = row.AddComponent<UI_VersionSub>();
    // Counted from the centre of the 300 wide row, the parts run from left to right: branch -150
    // to -130, company icon -124 to -96, environment icon -92 to -64, number -60 to 0, title 0 to
    // 150. The remix icon, 121 to 149, lies over the title's right end.
    sub.versionBranch = &Picture(world, "VersionBranch", &row, {20.0f, 40.0f}, {-140.0f, 0.0f});
    sub.versionBranch->sprite = HubSprites::Find(
        HubSprites::LoadSheet("Sprites/UI_VersionTreeBranches_1"), "UI_VersionTree_Branch_1");
    sub.orgIcon = &Picture(world, "OrgIcon", &row, {28.0f, 28.0f}, {-110.0f, 0.0f});
    sub.environmentIcon = &Picture(world, "EnvironmentIcon", &row, {28.0f, 28.0f}, {-78.0f, 0.0f});
    sub.versionNumber = &Label(world, "VersionNumber", &row, "", {60.0f, 36.0f}, {-30.0f, 0.0f});
    sub.versionTitle = &Label(world, "VersionTitle", &row, "", {150.0f, 36.0f}, {75.0f, 0.0f});
    // Status covers exactly the title's rectangle, so one of the two has to be hidden while the
    // other shows. SetListVersionEnvironmentType hides the title and activates this object as the
    // parent of the status label, so the label has to stay its direct child.
    SceneObject& status = Hidden(world, "Status", &row, {150.0f, 36.0f}, {75.0f, 0.0f});
    sub.versionStatus = &Label(world, "VersionStatus", &status, "", {150.0f, 36.0f}, {0.0f, 0.0f});
    sub.remixIcon = &Picture(world, "RemixIcon", &row, {28.0f, 28.0f}, {135.0f, 0.0f});
    sub.remixIcon->sprite = Status("UI_Remix");
    // A black sheet at 40 percent opacity over the full row. It changes the look alone; whether
    // the row can be selected depends on the toggle's interactable flag.
    sub.disabledToggle = &Hidden(world, "DisabledToggle", &row, {300.0f, 40.0f}, {0.0f, 0.0f});
    sub.disabledToggle->AddComponent<ui::Image>().color = ui::Color{0.0f, 0.0f, 0.0f, 0.4f};
    engine::Handle<SceneObject> rowHandle(&row);
    // The listener ignores the new value, so the tree is given the row whether the toggle went on
    // or off. It holds a handle and tests it on each call, so a call for a row that is gone does
    // nothing.
    toggle.onValueChanged.AddListener(
        [rowHandle](bool) {
            if (!rowHandle) return;
            // The tree is looked up at call time because the template is built without knowing it.
            // With the blocks under the tree's Content object, the walk goes Versions,
            // MajorVersion, Content and finds UI_VersionTree on DetailsVersionTree at the fourth
            // step. The nearest tree wins, and a row outside a tree reaches the root and does
            // nothing.
            for (SceneObject* up = rowHandle->Parent(); up != nullptr; up = up->Parent()) {
                if (auto* tree = up->GetComponent<UI_VersionTree>()) {
                    tree->SetVersionSelection(*rowHandle);
                    return;
                }
            }
        },
        ui::ListenerKind::Persistent);
    return row;
}

UI_DetailsMain& BuildMain(World& world, SceneObject& pane, UI_HubDetails_V2& controller) {
    auto& main = pane.AddComponent<UI_DetailsMain>();
    engine::Handle<UI_HubDetails_V2> controllerHandle(&controller);
    // The button goes through a handle to the controller, so a click after the controller is gone
    // is ignored.
    PushButton(world, "BackButton", &pane, "Back", {-230.0f, 410.0f})
        .onClick.AddListener(
            [controllerHandle] {
                if (controllerHandle) controllerHandle->ShowListings();
            },
            ui::ListenerKind::Persistent);
    main.orgIcon = &Node(world, "OrgIcon", &pane, {48.0f, 48.0f}, {-350.0f, 330.0f})
                        .AddComponent<ui::RawImage>();
    main.listingName = &Label(world, "ListingName", &pane, "", {600.0f, 50.0f}, {0.0f, 360.0f});
    main.orgName = &Label(world, "OrgName", &pane, "", {400.0f, 40.0f}, {-80.0f, 320.0f});
    main.dateText = &Label(world, "DateText", &pane, "", {300.0f, 40.0f}, {230.0f, 320.0f});
    SceneObject& typeObject = Node(world, "AssetType", &pane, {160.0f, 40.0f}, {290.0f, 360.0f});
    auto& type = typeObject.AddComponent<UI_AssetType>();
    type.typeLabel =
        &Label(world, "TypeLabel", &typeObject, "Listing", {160.0f, 40.0f}, {0.0f, 0.0f});
    main.assetType = &type;

    SceneObject& placeholder = Hidden(world, "Placeholder", &pane, {400.0f, 400.0f}, {0.0f, 60.0f});
    // UI_DetailsMain::PlaceholderArea() finds the placeholder as the parent of this icon, so the
    // icon has to stay its direct child.
    main.DisplayIcon =
        &Node(world, "DisplayIcon", &placeholder, {200.0f, 200.0f}).AddComponent<ui::Image>();

    SceneObject& scrollView =
        Node(world, "ImageScrollView", &pane, {760.0f, 700.0f}, {0.0f, -40.0f});
    main.imageScrollView = &scrollView;
    // The scroll view sits at -40 and this area at 120 inside it, so its centre is at 80 in the
    // pane. That is the centre of the video, audio and image viewers below, so whichever is shown
    // appears in the same place.
    SceneObject& pictureArea =
        Node(world, "PictureArea", &scrollView, {760.0f, 430.0f}, {0.0f, 120.0f});
    pictureArea.AddComponent<ui::Image>();
    // UI_DetailsMain::PictureArea() returns the parent of this image, so an object put between the
    // two would be shown and hidden in place of the whole area.
    auto& display = Node(world, "DisplayImage", &pictureArea, UI_ImageCarousel::IMAGE_DISPLAY_SIZE)
                        .AddComponent<ui::RawImage>();
    // The display keeps the carousel's sizes in canvas units; the scale fits it to the pane.
    display.Owner().transform.localScale = glm::vec3(0.45f);
    main.displayImage = &display;
    // The carousel draws into the same image that SetDisplayImageId fills, so a single picture and
    // the carousel share one display. The handle goes to the controller, which therefore has to
    // exist before this pane is built.
    controller.imageCarousel = &BuildImageCarousel(world, &scrollView, &display);

    SceneObject& imageAsset =
        Hidden(world, "ImageAsset", &pane, {200.0f, 40.0f}, {300.0f, -400.0f});
    Label(world, "Text", &imageAsset, "Image", {200.0f, 40.0f}, {0.0f, 0.0f});
    main.imageAsset = &imageAsset;

    main.videoPlayer = &BuildVideoPane(world, &pane, {760.0f, 430.0f}, {0.0f, 80.0f});
    main.audioPlayer = &BuildAudioPane(world, &pane, {760.0f, 200.0f}, {0.0f, 80.0f});
    main.imagePlayer = &Hidden(world, "ImageViewer", &pane, {760.0f, 430.0f}, {0.0f, 80.0f})
                            .AddComponent<UI_ImageViewer>();
    return main;
}

UI_DetailsLeft& BuildLeft(World& world, SceneObject& pane) {
    auto& left = pane.AddComponent<UI_DetailsLeft>();
    // The about block and the version block below take the same rectangle, so they are meant to be
    // shown in turn. The about block is the one that starts active.
    SceneObject& about = Node(world, "DetailsAbout", &pane, {360.0f, 400.0f}, {0.0f, 220.0f});
    Label(world, "Title", &about, "About", {360.0f, 40.0f}, {0.0f, 180.0f});
    left.aboutText = &Label(world, "AboutText", &about, "", {360.0f, 300.0f}, {0.0f, 0.0f});
    left.aboutWarnings = &Hidden(world, "AboutWarnings", &about, {360.0f, 40.0f}, {0.0f, -180.0f});
    left.detailsAbout = &about;
    SceneObject& version = Hidden(world, "DetailsVersion", &pane, {360.0f, 400.0f}, {0.0f, 220.0f});
    left.versionNameText =
        &Label(world, "VersionNameText", &version, "", {360.0f, 40.0f}, {0.0f, 180.0f});
    left.versionInfoText =
        &Label(world, "VersionInfoText", &version, "", {360.0f, 300.0f}, {0.0f, 0.0f});
    left.versionWarnings =
        &Hidden(world, "VersionWarnings", &version, {360.0f, 40.0f}, {0.0f, -180.0f});
    left.detailsVersion = &version;
    // The comparison tables: a row per value, the original on the left.
    auto cell = [&](SceneObject& table, const char* name, float x, float y) {
        return engine::Handle<ui::Text>(&Label(world, name, &table, "", {170.0f, 36.0f}, {x, y}));
    };
    SceneObject& model =
        Hidden(world, "ComparisonTableModel", &pane, {360.0f, 200.0f}, {0.0f, -120.0f});
    auto& modelTable = model.AddComponent<UI_ComparisonModel>();
    modelTable.versionLeftText = cell(model, "VersionLeftText", -90.0f, 80.0f);
    // The heading of the left column is written once here, because PopulateTable() fills the other
    // cells and leaves this one alone. The video table below works the same way.
    modelTable.versionLeftText->text = "Original";
    modelTable.versionRightText = cell(model, "VersionRightText", 90.0f, 80.0f);
    modelTable.polyCountLeftText = cell(model, "PolyCountLeftText", -90.0f, 30.0f);
    modelTable.polyCountRightText = cell(model, "PolyCountRightText", 90.0f, 30.0f);
    modelTable.texturesLeftText = cell(model, "TexturesLeftText", -90.0f, -20.0f);
    modelTable.texturesRightText = cell(model, "TexturesRightText", 90.0f, -20.0f);
    modelTable.animationsLeftText = cell(model, "AnimationsLeftText", -90.0f, -70.0f);
    modelTable.animationsRightText = cell(model, "AnimationsRightText", 90.0f, -70.0f);
    left.comparisonTableModel = &model;
    // This table takes the same rectangle as the model table, so showing one means hiding the
    // other.
    SceneObject& video =
        Hidden(world, "ComparisonTableVideo", &pane, {360.0f, 200.0f}, {0.0f, -120.0f});
    auto& videoTable = video.AddComponent<UI_ComparisonVideo>();
    videoTable.versionLeftText = cell(video, "VersionLeftText", -90.0f, 80.0f);
    videoTable.versionLeftText->text = "Original";
    videoTable.versionRightText = cell(video, "VersionRightText", 90.0f, 80.0f);
    videoTable.viewsLeftText = cell(video, "ViewsLeftText", -90.0f, 30.0f);
    videoTable.viewsRightText = cell(video, "ViewsRightText", 90.0f, 30.0f);
    videoTable.typeLeftText = cell(video, "TypeLeftText", -90.0f, -20.0f);
    videoTable.typeRightText = cell(video, "TypeRightText", 90.0f, -20.0f);
    left.comparisonTableVideo = &video;

    SceneObject& services =
        Hidden(world, "DetailsServices", &pane, {360.0f, 120.0f}, {0.0f, -340.0f});
    auto& panel = services.AddComponent<UI_ServicesUtilized>();
    // White leaves the icon of a used service in its own colours; the grey, 0.4 in each channel,
    // darkens an unused one.
    panel.serviceUtilized = ui::Color{1.0f, 1.0f, 1.0f, 1.0f};
    panel.serviceNotUtilized = ui::Color{0.4f, 0.4f, 0.4f, 1.0f};
    SceneObject& row = Node(world, "Services", &services, {360.0f, 60.0f}, {0.0f, -20.0f});
    Node(world, "Background", &row, {360.0f, 60.0f}).AddComponent<ui::Image>();
    // Each name becomes one object that carries both the UI_Service and its Image. The services
    // are pushed in the order of this list, so a reordered list also reorders panel.services.
    for (const char* name :
         {"Service_Authentication", "Service_SmartSearch", "Service_Groups", "Service_FriendsList",
          "Service_Profile", "Service_Training", "Service_Leaderboard", "Service_Vaultrix",
          "Service_PushNotifications", "Service_Multiplayer"}) {
        SceneObject& icon = Node(world, name, &row, {32.0f, 32.0f});
        auto& service = icon.AddComponent<UI_Service>();
        service.serviceIcon = &icon.AddComponent<ui::Image>();
        panel.services.push_back(&service);
    }
    Label(world, "Title", &services, "Services Used", {360.0f, 40.0f}, {0.0f, 40.0f});
    left.detailsServices = &services;
    return left;
}

UI_DetailsRight& BuildRight(World& world, SceneObject& pane) {
    auto& right = pane.AddComponent<UI_DetailsRight>();
    right.detailsDownloadInstall =
        &Hidden(world, "DetailsDownloadInstall", &pane, {360.0f, 70.0f}, {0.0f, 410.0f});
    SceneObject& launch = Node(world, "DetailsLaunch", &pane, {360.0f, 70.0f}, {0.0f, 400.0f});
    // The caption here is a first value: UI_DetailsRight finds this label under the launch area
    // and replaces its text to match the state of the app.
    right.detailsLaunchButton = &PushButton(world, "LaunchButton", &launch, "Launch", {0.0f, 0.0f});
    SceneObject& view =
        Node(world, "DetailsLaunchVistrium", &pane, {360.0f, 70.0f}, {0.0f, 320.0f});
    right.launchVistriumButton =
        &PushButton(world, "LaunchVistriumButton", &view, "View in Vistrium", {0.0f, 0.0f});
    right.detailsLaunch = &launch;
    right.detailsLaunchVistrium = &view;
    SceneObject& treeArea =
        Node(world, "DetailsVersionTree", &pane, {360.0f, 200.0f}, {0.0f, 160.0f});
    // The tree and the toggle group share one object above all the blocks, which lets a row reach
    // the tree by walking up its parents. With allowSwitchOff set, the group accepts that no row
    // is selected.
    auto& tree = treeArea.AddComponent<UI_VersionTree>();
    // The rows of every block form one group: selecting a row turns the others off.
    treeArea.AddComponent<ui::ToggleGroup>().allowSwitchOff = true;
    tree.versionParent = &Node(world, "Content", &treeArea, {360.0f, 200.0f});
    right.detailsVersionTree = &treeArea;
    right.versionTree = &tree;
    right.detailsSupportedDevices =
        &Hidden(world, "DetailsSupportedDevices", &pane, {360.0f, 60.0f}, {0.0f, 40.0f});
    SceneObject& permissions =
        Node(world, "DetailsPermissions", &pane, {360.0f, 560.0f}, {0.0f, -160.0f});
    right.permissionTable =
        &BuildPermissionTable(world, "PermissionTable", &permissions, {360.0f, 560.0f});
    right.detailsPermissions = &permissions;
    right.detailsCommunities =
        &Hidden(world, "DetailsCommunities", &pane, {360.0f, 60.0f}, {0.0f, -420.0f});
    // The sprites are looked up once while the page is built. SetListVersionEnvironmentType then
    // assigns these shared pointers to the rows, so no sheet is searched for each version.
    right.remixSprite = Status("UI_Remix");
    right.archivedSprite = Status("UI_State_Archived");
    right.archivedMyOrgSprite = Status("UI_State_ArchivedMyOrg");
    right.lockedSprite = Status("UI_State_Locked");
    right.moderationSprite = Status("UI_State_Moderation");
    right.productionSprite = Status("UI_State_Production");
    right.productionMyOrgSprite = Status("UI_State_ProductionMyOrg");
    right.sandboxSprite = Status("UI_State_Sandbox");
    right.sanboxMyOrgSprite = Status("UI_State_SandboxMyOrg");
    right.suspendedSprite = Status("UI_State_Suspended");
    return right;
}

}  // namespace

// The order matters here: the controller is added before BuildMain, which stores the carousel in
// it and gives the back button a handle to it. The browser has to be built already, because its
// children are looked up and its pane handles are filled in.
SceneObject& BuildDetailsPage(World& world, SceneObject& canvas, UI_HubListings_V2& browser) {
    SceneObject& page = Node(world, "Details", &canvas, {1600.0f, 940.0f}, {0.0f, -30.0f});
    auto& controller = page.AddComponent<UI_HubDetails_V2>();
    controller.ImageVideoViewer = &page;
    // Both children are looked up by name at this moment, so they have to carry these names and
    // exist under the browser before the page is built.
    controller.ListingTypes = browser.Owner().FindChild("ListingType");
    controller.Filters = browser.Owner().FindChild("Filters");

    SceneObject& mainPane = Node(world, "Details1", &page, {780.0f, 900.0f}, {-400.0f, 0.0f});
    mainPane.AddComponent<ui::Image>();
    BuildMain(world, mainPane, controller);
    SceneObject& sidePanes = Node(world, "Details2", &page, {780.0f, 900.0f}, {400.0f, 0.0f});
    sidePanes.AddComponent<ui::Image>();
    SceneObject& left = Node(world, "DetailsLeft", &sidePanes, {380.0f, 900.0f}, {-195.0f, 0.0f});
    BuildLeft(world, left);
    SceneObject& right = Node(world, "DetailsRight", &sidePanes, {380.0f, 900.0f}, {195.0f, 0.0f});
    BuildRight(world, right);
    // The controller receives the two halves of the side pane, while the browser receives the main
    // pane and the whole side pane. Showing or hiding Details2 therefore affects both halves at
    // once.
    controller.DetailsLeft = &left;
    controller.DetailsRight = &right;

    browser.Details1 = &mainPane;
    browser.Details2 = &sidePanes;
    return page;
}

// This has to run before a version block or row is requested by these names. The names are the
// link between the registration and its users, so a change has to be made on both sides.
void RegisterVersionTreePrefabs() {
    engine::Prefabs::Register("Prefabs/UI_VersionMain", BuildVersionMain);
    engine::Prefabs::Register("Prefabs/UI_VersionSub", BuildVersionSub);
}
