#include "src/modelspace/SharedScene.h"

#include "src/hub/details/UI_DetailsRight.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/modelspace/vistrium/TQXRVistriumSync.h"
#include "src/modelspace/vistrium/TQXRVistriumTable.h"
#include "src/modelspace/vistrium/UI_VistriumImportModel.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"
#include "src/rig/menus/MenuPrefabs.h"
#include "src/rig/player/ORVELPlayerManager.h"
#include "src/rig/player/PlayerRig.h"
#include "src/rig/presence/WatchMenuManager.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/World.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/realtime/RoomClient.h"

namespace {

constexpr const char* AVATAR_TEMPLATE = "Avatar";

}  // namespace

void BuildSharedScene(engine::World& world) {
    RegisterVistriumPrefabs();
    // The rig first: its head and hands take their poses before anything in the frame uses them.
    if (!world.FindFirst<ORVELPlayerManager>()) {
        PlayerRigParts rig = BuildPlayerRig(world);
        BuildRigRoom(world, rig);
    }
    // The details page's view button opens its model here; the load is not waited for.
    UI_DetailsRight::loadInVistrium = [](const std::string& threeDAssetID,
                                         const std::string& assetName,
                                         const std::string& directURL) {
        TQXRVistriumManager::instance().LoadInVistriumAsync(threeDAssetID, assetName, directURL);
    };

    engine::SceneObject& realtime = world.CreateObject("Realtime");
    realtime.AddComponent<engine::realtime::RoomClient>();
    realtime.AddComponent<engine::realtime::RoomAvatarManager>().avatarTemplate = AVATAR_TEMPLATE;
    realtime.AddComponent<RealtimeConnectionManager>();

    // The hub panel is made hidden at start; the menu's hub button is how a person opens it.
    engine::SceneObject& vistriumMenu = BuildVistriumMenu(world);
    auto& menus = world.CreateObject("WatchMenuManager").AddComponent<WatchMenuManager>();
    menus.vistriumMenu = &vistriumMenu;
    menus.vistriumMenuClassification = vistriumMenu.FindChild("Canvas_VistriumMenu/Classification");

    engine::SceneObject& vistrium = world.CreateObject("Vistrium");
    engine::SceneObject& table = world.CreateObject("VistriumTable", &vistrium);
    table.AddComponent<TQXRVistriumTable>();
    engine::SceneObject& loading = BuildLoadingPanel(world, &vistrium);
    engine::SceneObject& dialog = world.CreateObject("ImportDialog", &vistrium);
    dialog.AddComponent<UI_VistriumImportModel>();
    dialog.SetActive(false);
    world.CreateObject("SceneOutliner", &vistrium).AddComponent<UI_SceneOutliner>();

    // The manager's object is kept across loads and carries the room's spawn record.
    engine::SceneObject& managerObject = world.CreateObject("TQXRVistriumManager");
    managerObject.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
    auto& manager = managerObject.AddComponent<TQXRVistriumManager>();
    manager.objectLoading = &loading;
    manager.vistriumTable = &table;
    managerObject.AddComponent<TQXRVistriumSync>();

    // The pose of the model moved last, shared by the room.
    engine::SceneObject& trackerObject = world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    trackerObject.AddComponent<TQXRVistriumObjectTracker>();
}
