#include "src/signin/SignInScene.h"

#include "src/signin/authentication/ORVELSyncDevice.h"

#include "engine/core/World.h"

void BuildSignInScene(engine::World& world) {
    engine::SceneObject& root = world.CreateObject("SignIn");
    root.AddComponent<ORVELSyncDevice>();
}
