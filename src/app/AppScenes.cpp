#include "src/app/AppScenes.h"

#include "src/signin/SignInScene.h"

#include "engine/core/World.h"

namespace {

void BuildSharedScene(engine::World& world) { world.CreateObject("Vistrium"); }

}  // namespace

void RegisterAppScenes(engine::World& world) {
    world.RegisterScene(SIGN_IN_SCENE, "Scene_SignIn", BuildSignInScene);
    world.RegisterScene(SHARED_SCENE, "Scene_Vistrium", BuildSharedScene);
}
