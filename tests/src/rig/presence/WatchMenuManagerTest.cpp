/*
 * Checks which of two menus a WatchMenuManager shows for a scene name, and whether that menu's
 * classification banner appears for an environment type. One test runs a table of cases over bare
 * objects built by MenuScene; the other wires the app's own menus and looks them up by path. Both
 * set the static Communications::Connection::envType before the scene is loaded and stepped,
 * because the manager chooses at its start. Both set it to "commercial" at the end, since the
 * static outlives the test.
 */
#include "src/rig/menus/MenuPrefabs.h"
#include "src/rig/presence/WatchMenuManager.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first three fields are inputs: the loaded scene's name, the manager's secondary name and the
// environment type. The two flags are the expected result.
struct MenuCase {
    const char* sceneName;
    const char* secondary;
    const char* envType;
    bool vistriumMenu;  // else the wrist menu
    bool banner;
};

// Builds a scene of the given name holding both menus (hidden) with their banners (hidden), and
// the manager, whose start chooses the menu.
struct MenuScene {
    // The world is built from the clock, so the clock must be declared first: members are
    // constructed in this order and destroyed in reverse.
    engine::ManualClock clock;
    engine::World world{clock};
    // The four pointers stay null until the registered builder has run, which happens before the
    // constructor returns.
    engine::SceneObject* watch = nullptr;
    engine::SceneObject* watchBanner = nullptr;
    engine::SceneObject* vistrium = nullptr;
    engine::SceneObject* vistriumBanner = nullptr;

    MenuScene(const std::string& sceneName, const std::string& secondary) {
        // The builder writes to the members through `this`, so a MenuScene must stay where it was
        // built; the secondary name is copied in.
        world.RegisterScene(0, sceneName, [this, secondary](engine::World& scene) {
            watch = &scene.CreateObject("WatchMenu");
            watchBanner = &scene.CreateObject("Classification", watch);
            vistrium = &scene.CreateObject("VistriumMenu");
            vistriumBanner = &scene.CreateObject("Classification", vistrium);
            // With everything hidden at first, an object found active later must have been
            // activated by the manager.
            for (engine::SceneObject* object : {watch, watchBanner, vistrium, vistriumBanner}) {
                object->SetActive(false);
            }
            // The manager's fields are filled after the component is added, so its choice must not
            // come before the first frame.
            auto& manager = scene.CreateObject("WatchMenuManager").AddComponent<WatchMenuManager>();
            manager.watchMenu = watch;
            manager.watchMenuClassification = watchBanner;
            manager.vistriumMenu = vistrium;
            manager.vistriumMenuClassification = vistriumBanner;
            manager.secondaryVistrium = secondary;
        });
        world.LoadScene(0);
        world.Step(1.0 / 60.0);
    }
};

// Worked row: "scene_vistrium" with secondary "SCENE_VISTRIUM" fails the exact test on its small
// s, matches the secondary name once case is ignored, and so gets the Vistrium menu. "Scene_Hub"
// with "Vistrium_Lab" matches neither and gets the wrist menu. The banner shows for "cui" and
// "gov-cui-high" but not for "CUI", so case counts there.
TEST(WatchMenuManagerTest, ChoosesTheMenuBySceneNameAndTheBannerByEnvironmentType) {
    const MenuCase cases[] = {
        {"Scene_Vistrium", "", "commercial", true, false},
        {"Scene_Vistrium", "", "cui", true, true},
        {"Scene_Vistrium", "", "gov-cui-high", true, true},
        {"Scene_Vistrium", "", "CUI", true, false},
        // The first test is exact; only the secondary name ignores case.
        {"scene_vistrium", "", "cui", false, true},
        {"scene_vistrium", "SCENE_VISTRIUM", "commercial", true, false},
        {"Vistrium_Lab", "vistrium_lab", "cui", true, true},
        {"Scene_Hub", "Vistrium_Lab", "cui", false, true},
        {"Scene_Hub", "", "commercial", false, false},
    };
    for (const MenuCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.sceneName) + " / " + entry.secondary + " / " +
                     entry.envType);
        Communications::Connection::envType = entry.envType;
        // A new world for each row keeps one row's activated objects from leaking into the next.
        MenuScene scene(entry.sceneName, entry.secondary);
        engine::SceneObject* chosen = entry.vistriumMenu ? scene.vistrium : scene.watch;
        engine::SceneObject* chosenBanner =
            entry.vistriumMenu ? scene.vistriumBanner : scene.watchBanner;
        engine::SceneObject* other = entry.vistriumMenu ? scene.watch : scene.vistrium;
        engine::SceneObject* otherBanner =
            entry.vistriumMenu ? scene.watchBanner : scene.vistriumBanner;
        EXPECT_TRUE(chosen->ActiveSelf());
        EXPECT_EQ(chosenBanner->ActiveSelf(), entry.banner);
        // The menu not chosen and its banner are left as they were.
        EXPECT_FALSE(other->ActiveSelf());
        EXPECT_FALSE(otherBanner->ActiveSelf());
    }
    Communications::Connection::envType = "commercial";
}

// The app's two menus, as the shared scene wires them: outside a Vistrium scene the wrist menu on
// the left hand shows, with its own banner and hub button, and the Vistrium menu stays hidden.
TEST(WatchMenuManagerTest, TheWristMenuShowsOnTheHandOutsideVistriumScenes) {
    struct Case {
        const char* sceneName;
        bool wrist;
    };
    const Case cases[] = {{"Scene_Training", true}, {"Scene_Vistrium", false}};
    // This type calls for the banner in both scenes, so the lookups below can expect it whichever
    // menu is chosen.
    Communications::Connection::envType = "cui";
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.sceneName);
        engine::ManualClock clock;
        engine::World world{clock};
        engine::SceneObject* hand = nullptr;
        world.RegisterScene(0, entry.sceneName, [&hand](engine::World& scene) {
            hand = &scene.CreateObject("LeftController");
            engine::SceneObject& wrist = BuildWristMenu(scene, *hand);
            engine::SceneObject& vistrium = BuildVistriumMenu(scene);
            // The wrist menu is left as it was built, so in the Vistrium scene the manager has to
            // see to it that it is not shown.
            vistrium.SetActive(false);
            auto& manager = scene.CreateObject("WatchMenuManager").AddComponent<WatchMenuManager>();
            manager.watchMenu = &wrist;
            manager.watchMenuClassification = wrist.FindChild("Canvas_WristMenu/Classification");
            manager.vistriumMenu = &vistrium;
            manager.vistriumMenuClassification =
                vistrium.FindChild("Canvas_VistriumMenu/Classification");
        });
        world.LoadScene(0);
        world.Step(1.0 / 60.0);
        const char* shown = entry.wrist ? "LeftController/WristMenu/Canvas_WristMenu"
                                        : "VistriumMenu/Canvas_VistriumMenu";
        const char* hidden = entry.wrist ? "VistriumMenu" : "LeftController/WristMenu";
        EXPECT_NE(world.Find(std::string(shown) + "/Classification"), nullptr);
        EXPECT_NE(world.Find(std::string(shown) + "/HubButton"), nullptr);
        // The hidden menu was built all the same, so a null here relies on Find passing over
        // inactive objects. For the same reason the two lookups above show that the whole path
        // down to the banner and the button is active.
        EXPECT_EQ(world.Find(hidden), nullptr);
    }
    Communications::Connection::envType = "commercial";
}

}  // namespace
