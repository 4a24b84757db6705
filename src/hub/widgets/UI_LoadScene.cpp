/*
 * Passes the name to the world's LoadScene and logs an error when that returns false.
 */
#include "src/hub/widgets/UI_LoadScene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

void UI_LoadScene::LoadNewScene(const std::string& sceneName) {
    if (!GetWorld().LoadScene(sceneName)) engine::log::Error("There is no scene " + sceneName);
}
