#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <string>
#include <string_view>

// Chooses the menu of the scene: the Vistrium menu in a Vistrium scene, the wrist menu elsewhere,
// with the chosen menu's classification banner shown for the user types that need it. Every field
// is set by the scene.
class WatchMenuManager : public engine::Component {
public:
    engine::Handle<engine::SceneObject> watchMenu;
    engine::Handle<engine::SceneObject> vistriumMenu;
    // A second scene that counts as a Vistrium scene, compared without regard to case.
    std::string secondaryVistrium;
    engine::Handle<engine::SceneObject> watchMenuClassification;
    engine::Handle<engine::SceneObject> vistriumMenuClassification;

    // Activates the chosen menu and sets its banner; the other menu is left as it is.
    void LoadMenu();

    // "Scene_Vistrium" exactly, or `secondary` in any case (an empty `secondary` names none).
    static bool IsVistriumScene(std::string_view sceneName, std::string_view secondary);
    // The banner shows when the environment type contains "cui", case-sensitive.
    static bool ShowsClassification(std::string_view envType);

protected:
    // The scene's binding: the menu is chosen as the scene starts.
    void Start() override { LoadMenu(); }
};
