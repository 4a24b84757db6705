#include "src/app/AppScenes.h"

#include "src/hub/HubPrefabs.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/signin/SignInScene.h"

#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/realtime/RoomClient.h"

namespace {

constexpr const char* AVATAR_TEMPLATE = "Avatar";

// The shared scene: for now the realtime room, which every headset of the environment joins.
void BuildSharedScene(engine::World& world) {
    engine::SceneObject& realtime = world.CreateObject("Realtime");
    realtime.AddComponent<engine::realtime::RoomClient>();
    realtime.AddComponent<engine::realtime::RoomAvatarManager>().avatarTemplate = AVATAR_TEMPLATE;
    realtime.AddComponent<RealtimeConnectionManager>();
}

void RegisterTemplates() {
    if (engine::Prefabs::Has(AVATAR_TEMPLATE)) return;
    engine::Prefabs::Register(AVATAR_TEMPLATE,
                              [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                                  return world.CreateObject("Avatar", parent);
                              });
}

}  // namespace

void RegisterAppScenes(engine::World& world) {
    RegisterTemplates();
    RegisterHubPrefabs();
    world.RegisterScene(SIGN_IN_SCENE, "Scene_SignIn", BuildSignInScene);
    world.RegisterScene(SHARED_SCENE, "Scene_Vistrium", BuildSharedScene);
}
