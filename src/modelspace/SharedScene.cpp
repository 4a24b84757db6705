#include "src/modelspace/SharedScene.h"

#include "src/hub/details/UI_DetailsRight.h"
#include "src/modelspace/MediaPopOuts.h"
#include "src/modelspace/objects/AnimationPanelPrefabs.h"
#include "src/modelspace/objects/OutlinerPrefabs.h"
#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/UI_VistriumAnimations.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/modelspace/vistrium/TQXRVistriumSync.h"
#include "src/modelspace/vistrium/TQXRVistriumTable.h"
#include "src/modelspace/vistrium/UI_VistriumImportModel.h"
#include "src/modelspace/vistrium/VistriumObjectPlacement.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"
#include "src/rig/environment/EnvironmentPrefabs.h"
#include "src/rig/environment/VistriumFade.h"
#include "src/rig/menus/MenuPrefabs.h"
#include "src/rig/player/ORVELPlayerManager.h"
#include "src/rig/player/PlayerRig.h"
#include "src/rig/presence/WatchMenuManager.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/rig/zidovozo/TQXRToggleZidoVozo.h"
#include "src/rig/zidovozo/TQXRVisor.h"
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"
#include "src/rig/zidovozo/ZidoVozoPrefabs.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/realtime/RoomClient.h"
#include "engine/xr/Camera.h"
#include "engine/xr/PassthroughRuntime.h"
#include "engine/xr/XRKnob.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* AVATAR_TEMPLATE = "Avatar";
constexpr const char* LEFT_WRIST = "PlayerRig/XRRig/LeftController";
constexpr const char* ZIDO_VOZO_ASSET = "ZidoVozo Permission";

// The headset's deployment grants the ZidoVozo permission ({"hasPermission": true} in the
// settings asset); anything else withholds it.
bool ZidoVozoPermissionSetting() {
    auto asset = engine::platform::Settings::Current()->LoadAsset(ZIDO_VOZO_ASSET);
    if (!asset) return false;
    auto found = asset->is_object() ? asset->find("hasPermission") : asset->end();
    if (found == asset->end() || !found->is_boolean()) {
        engine::log::Warning(std::string("Settings asset \"") + ZIDO_VOZO_ASSET +
                             "\" has no boolean \"hasPermission\"; no ZidoVozo permission");
        return false;
    }
    return found->get<bool>();
}

engine::xr::Camera* MainCameraOf(engine::World& world) {
    for (auto* camera : world.FindAll<engine::xr::Camera>()) {
        if (camera->Owner().tag == engine::xr::Camera::MAIN_CAMERA_TAG) return camera;
    }
    return nullptr;
}

// The outliner's rows sit below the pipeline and reach it through these.
void WireOutlinerRows() {
    UI_SceneObject::Pipeline& pipeline = UI_SceneObject::pipeline;
    pipeline.passThroughOn = [] { return TQXRVistriumManager::instance().PassThroughON; };
    pipeline.deleteModel = [](VistriumObject& model) {
        TQXRVistriumManager::instance().DeleteModel(&model);
    };
    pipeline.publishPose = [](VistriumObject& model) {
        TQXRVistriumObjectTracker* tracker = TQXRVistriumObjectTracker::instance.Get();
        if (!tracker) return;
        auto* knob = model.Owner().GetComponent<engine::xr::XRKnob>();
        tracker->SetTransform(model.ObjectName, model.Owner().transform,
                              RealtimeConnectionManager::clientID, knob ? knob->Value() : 0.5f,
                              true);
    };
    pipeline.startPlacement = [](VistriumObject& model) {
        if (auto* placement = model.Owner().GetComponent<VistriumObjectPlacement>())
            placement->ManuallyPlaceScaledModel();
    };
    pipeline.endPlacement = [](VistriumObject& model) {
        if (auto* placement = model.Owner().GetComponent<VistriumObjectPlacement>())
            placement->EndPlacementMode();
    };
    // A model row's animation panel opens under the row's expander; its routines run on the
    // manager, which stays active while the outliner or the expander is closed.
    pipeline.configureAnimations = [](UI_SceneObject& row, const UI_SceneObject::Clips& clips,
                                      engine::gltf::Animation* animation) {
        engine::SceneObject* parent = row.animationGroup ? row.animationGroup.Get() : &row.Owner();
        UI_VistriumAnimations& panel = BuildAnimationPanel(row.GetWorld(), parent);
        panel.routineHost = &TQXRVistriumManager::instance();
        panel.ConfigureAnimations(clips, animation, &row.Owner());
    };
    pipeline.resetAnimations = [](UI_SceneObject& row) {
        if (auto* panel = row.Owner().GetComponentInChildren<UI_VistriumAnimations>(
                engine::IncludeInactive::Yes)) {
            panel->ResetAll();
        }
    };
}

}  // namespace

void BuildSharedScene(engine::World& world) {
    RegisterVistriumPrefabs();
    // The rig first: its head and hands take their poses before anything in the frame uses them.
    if (!world.FindFirst<ORVELPlayerManager>()) {
        PlayerRigParts rig = BuildPlayerRig(world);
        // Ahead of the room's own transport sign: the KZN button goes to the first destination.
        BuildKZNDestination(world);
        BuildRigRoom(world, rig);
    }
    engine::SceneObject& environment = BuildVistriumEnvironment(world);
    if (auto* player = world.FindFirst<ORVELPlayerManager>()) {
        auto& fade = *environment.GetComponent<VistriumFade>();
        fade.collision = &player->Owner();
        if (engine::SceneObject* locomotion = player->Owner().FindChild("Locomotion")) {
            fade.locomotion = locomotion;
            fade.turn = locomotion;
            fade.teleport = locomotion;
        }
    }
    // Before the menu and the avatars, which read it as they are made.
    world.CreateObject("ZidoVozoPermission")
        .AddComponent<TQXRZidoVozoPermission>(ZidoVozoPermissionSetting());
    if (engine::xr::Camera* camera = MainCameraOf(world)) {
        BuildClassificationOverlay(world, camera->Owner());
    }
    // Spawn records carry the mode they were written in, and are loaded only with the permission.
    TQXRVistriumManager::zidoVozoMode = [] { return TQXRToggleZidoVozo::inZidoVozo; };
    TQXRVistriumManager::zidoVozoPermission = [] { return TQXRZidoVozoPermission::_hasPermission; };
    // The details page's view button opens its model here; the load is not waited for.
    UI_DetailsRight::loadInVistrium = [](const std::string& threeDAssetID,
                                         const std::string& assetName,
                                         const std::string& directURL) {
        TQXRVistriumManager::instance().LoadInVistriumAsync(threeDAssetID, assetName, directURL);
    };
    // Its picture, audio and video buttons open their pop-out windows here.
    OfferMediaPopOuts();

    engine::SceneObject& realtime = world.CreateObject("Realtime");
    realtime.AddComponent<engine::realtime::RoomClient>();
    auto& avatars = realtime.AddComponent<engine::realtime::RoomAvatarManager>();
    avatars.avatarTemplate = AVATAR_TEMPLATE;
    auto& connection = realtime.AddComponent<RealtimeConnectionManager>();

    // The hub panel is made hidden at start; the menu's hub button is how a person opens it.
    engine::SceneObject& vistriumMenu = BuildVistriumMenu(world);
    // The switch puts on the visor of the user's own avatar, which comes with each join.
    if (auto* mode =
            vistriumMenu.GetComponentInChildren<TQXRToggleZidoVozo>(engine::IncludeInactive::Yes)) {
        engine::Handle<TQXRToggleZidoVozo> handle = mode;
        avatars.avatarCreated.AddListener(
            [handle](engine::realtime::RoomAvatarManager& manager, engine::SceneObject& avatar,
                     int) {
                if (handle && &avatar == manager.LocalAvatar())
                    handle->visor = avatar.GetComponent<TQXRVisor>();
            },
            engine::ListenerKind::Persistent);
    }
    auto& menus = world.CreateObject("WatchMenuManager").AddComponent<WatchMenuManager>();
    menus.vistriumMenu = &vistriumMenu;
    menus.vistriumMenuClassification = vistriumMenu.FindChild("Canvas_VistriumMenu/Classification");
    MakePassthroughSwitch(*vistriumMenu.FindChild("Canvas_VistriumMenu/PassthroughButton"));
    // The wrist menu rides on the left controller; it is the choice of scenes that are not
    // Vistrium scenes, so here it stays hidden.
    if (engine::SceneObject* wrist = world.Find(LEFT_WRIST)) {
        engine::SceneObject* wristMenu = wrist->FindChild("WristMenu");
        if (!wristMenu) wristMenu = &BuildWristMenu(world, *wrist);
        menus.watchMenu = wristMenu;
        menus.watchMenuClassification = wristMenu->FindChild("Canvas_WristMenu/Classification");
    }

    engine::SceneObject& vistrium = world.CreateObject("Vistrium");
    engine::SceneObject& table = world.CreateObject("VistriumTable", &vistrium);
    table.AddComponent<TQXRVistriumTable>();
    engine::SceneObject& loading = BuildLoadingPanel(world, &vistrium);
    engine::SceneObject& dialog = world.CreateObject("ImportDialog", &vistrium);
    dialog.AddComponent<UI_VistriumImportModel>();
    dialog.SetActive(false);
    BuildSceneOutliner(world, &vistrium);
    WireOutlinerRows();

    // The manager's object is kept across loads and carries the room's spawn record.
    engine::SceneObject& managerObject = world.CreateObject("TQXRVistriumManager");
    managerObject.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
    auto& manager = managerObject.AddComponent<TQXRVistriumManager>();
    // A headset offers passthrough when it has a passthrough backend.
    manager.AllowPassthrough = engine::xr::PassthroughRuntime::Current() != nullptr;
    manager.objectLoading = &loading;
    manager.vistriumTable = &table;
    managerObject.AddComponent<TQXRVistriumSync>();
    // A headset the platform gives no room credential says so on the hub while it asks again.
    engine::Handle<TQXRVistriumManager> notices = &manager;
    connection.onCredentialFailed.AddListener(
        [notices] {
            if (notices) notices->ReportMultiplayerIssue();
        },
        engine::ListenerKind::Persistent);
    connection.onConnect.AddListener(
        [notices] {
            if (notices) notices->ClearMultiplayerIssue();
        },
        engine::ListenerKind::Persistent);

    // The pose of the model moved last, shared by the room.
    engine::SceneObject& trackerObject = world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    trackerObject.AddComponent<TQXRVistriumObjectTracker>();
}
