/*
 * Loads the scene at sceneIndex, where -1 stands for the one after the active scene: from build
 * index 0 it loads 1. A failed load is only logged.
 */
#include "src/signin/authentication/ORVELLoadScene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

void ORVELLoadScene::LoadScene() {
    engine::World& world = GetWorld();
    if (sceneIndex == -1) sceneIndex = world.ActiveScene().buildIndex + 1;
    if (!world.LoadScene(sceneIndex)) {
        engine::log::Error("No scene has build index " + std::to_string(sceneIndex));
    }
}
