/*
 * The active scene's name selects one of two menu and banner pairs; the menu is then shown, and
 * the environment type decides whether its banner is.
 */
#include "src/rig/presence/WatchMenuManager.h"

#include "src/signin/connection/Communications.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

constexpr std::string_view VISTRIUM_SCENE = "Scene_Vistrium";

}  // namespace

bool WatchMenuManager::IsVistriumScene(std::string_view sceneName, std::string_view secondary) {
    if (sceneName == VISTRIUM_SCENE) return true;
    // The secondary name ignores ASCII case, so "Hall_B" matches a scene "hall_b", while an empty
    // one matches nothing.
    return !secondary.empty() && engine::ToLowerAscii(sceneName) == engine::ToLowerAscii(secondary);
}

bool WatchMenuManager::ShowsClassification(std::string_view envType) {
    return envType.find("cui") != std::string_view::npos;
}

void WatchMenuManager::LoadMenu() {
    bool vistrium = IsVistriumScene(GetWorld().ActiveScene().name, secondaryVistrium);
    engine::SceneObject* menu = vistrium ? vistriumMenu.Get() : watchMenu.Get();
    engine::SceneObject* banner =
        vistrium ? vistriumMenuClassification.Get() : watchMenuClassification.Get();
    if (!menu || !banner) {
        engine::log::Warning("WatchMenuManager: the chosen menu or its banner is not set");
    }
    // Menu and banner are checked separately, so after the warning whichever one is set is still
    // handled.
    if (menu) menu->SetActive(true);
    if (banner) banner->SetActive(ShowsClassification(Communications::Connection::envType));
}
