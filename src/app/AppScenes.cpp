/*
 * Fills the prefab registry and gives the world a builder for each of the app's scenes. Templates
 * are registered ahead of the scenes.
 */
#include "src/app/AppScenes.h"

#include "src/hub/HubPrefabs.h"
#include "src/modelspace/SharedScene.h"
#include "src/rig/presence/AvatarPrefab.h"
#include "src/signin/SignInScene.h"
#include "src/signin/launcher/TestHandoff.h"

#include "engine/core/Prefabs.h"
#include "engine/core/World.h"

namespace {

constexpr const char* AVATAR_TEMPLATE = "Avatar";

void RegisterTemplates() {
    // The registry is reached without a world, so a second call, perhaps for another world, finds
    // the template there and leaves it.
    if (engine::Prefabs::Has(AVATAR_TEMPLATE)) return;
    engine::Prefabs::Register(
        AVATAR_TEMPLATE,
        [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
            return BuildAvatar(world, parent);
        });
}

}  // namespace

void RegisterAppScenes(engine::World& world) {
    RegisterTemplates();
    RegisterHubPrefabs();
    world.RegisterScene(SIGN_IN_SCENE, "Scene_SignIn", BuildSignInScene);
    world.RegisterScene(SHARED_SCENE, "Scene_Vistrium", BuildSharedScene);
    // The whole scene is one object carrying the component, so the builder is written inline.
    world.RegisterScene(TEST_HANDOFF_SCENE, "Scene_TestHandoff", [](engine::World& scene) {
        scene.CreateObject("TestHandoff").AddComponent<TestHandoff>();
    });
}
