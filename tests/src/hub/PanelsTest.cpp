/*
 * Drives UIManager in a world stepped by hand: a test starts a launch, advances frames until its
 * task is done, then looks at where the panel stands, whether it is active and what the registry
 * holds. The fixture supplies a small template and a head without a camera, so each test decides
 * when a main camera exists. Messages are checked through a log capture. Objects are held through
 * handles, which read empty once the object is destroyed and the world has stepped.
 */
#include "src/hub/HubPrefabs.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIElement.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/panels/UI_ORVEL_Error.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>

namespace {

using engine::Handle;
using engine::SceneObject;

// A world with a head 1.6 m above its tracking origin and a tiny panel template "TestPanel".
class PanelsTest : public ::testing::Test {
protected:
    // The head gets neither a Camera component nor the main camera tag here. A test that needs a
    // launch to succeed adds both first, and the give-up test relies on their absence.
    void SetUp() override {
        // The template is registered with the "Prefabs/" prefix, while launches use the bare name
        // "TestPanel".
        engine::Prefabs::Register(
            "Prefabs/TestPanel", [](engine::World& world, SceneObject* parent) -> SceneObject& {
                // The object carries the launch name, which is how a later launch finds a copy
                // that is already loaded.
                SceneObject& panel = world.CreateObject("TestPanel", parent);
                world.CreateObject("Body", &panel).AddComponent<engine::ui::Canvas>();
                return panel;
            });
        SceneObject& origin = world.CreateObject("XR Origin");
        origin.AddComponent<engine::xr::XROrigin>();
        head = &world.CreateObject("Main Camera", &origin);
        head->transform.localPosition = {0.0f, 1.6f, 0.0f};
    }

    // Runs at most ten frames and reads Result() only after IsDone(), so a launch that hangs gives
    // a failed expectation and an empty handle. It does not advance the clock itself, unlike the
    // loops in the camera tests, so it suits launches that have no camera to wait for.
    Handle<SceneObject> Launch(const std::string& name, bool multiple) {
        auto task = UIManager::instance().LaunchUI(name, multiple);
        for (int frame = 0; frame < 10 && !task.IsDone(); ++frame) world.Step(0.02);
        EXPECT_TRUE(task.IsDone());
        return task.IsDone() ? task.Result() : Handle<SceneObject>();
    }

    // These members are built in this order and destroyed in reverse: the capture is in place
    // before the world exists and still there while it goes, and the clock outlives the world
    // built with it.
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::World world{clock};
    SceneObject* head = nullptr;
};

TEST_F(PanelsTest, PlacementFollowsTheHeadAndNeverGoesBelowTheFloorHeights) {
    struct Case {
        float eyeHeight, halfHeight;
        glm::vec3 forward;
        float adjusterAfter;
        float panelHeight;
    };
    // The second row shows two limits at work: the adjuster ends at 1.0 + 0.2 = 1.2, yet the panel
    // stands at 1.5. In the last row the gaze drops from 1.7 m and the panel still stays at 1.5.
    const std::vector<Case> cases = {
        {1.6f, 1.0f, {0, 0, 1}, 1.6f, 1.6f},   // 2.0 > 1.6 and 1.0 < 1.6: the eye height
        {0.9f, 1.0f, {0, 0, 1}, 1.2f, 1.5f},   // taller than the eye: half-height + 0.2
        {1.6f, 0.5f, {0, 0, 1}, 1.5f, 1.6f},   // no change
        {1.7f, 0.5f, {0, -1, 0}, 1.5f, 1.5f},  // looking straight down
    };
    for (const Case& entry : cases) {
        // PlacePanel writes CameraHeightAdjuster, so each row gets a new manager. With a shared
        // one the third row, which expects the untouched 1.5, would start from the 1.2 left by the
        // second.
        UIManager& manager = world.CreateObject("Manager").AddComponent<UIManager>();
        glm::vec3 place = manager.PlacePanel({0.0f, entry.eyeHeight, 0.0f}, entry.forward,
                                             entry.eyeHeight, entry.halfHeight);
        EXPECT_FLOAT_EQ(manager.CameraHeightAdjuster, entry.adjusterAfter);
        EXPECT_FLOAT_EQ(place.y, entry.panelHeight);
    }
}

TEST_F(PanelsTest, LaunchWaitsForACameraThenPlacesAheadFacingTheUser) {
    head->SetActive(false);
    auto task = UIManager::instance().LaunchUI("TestPanel", false);
    for (int frame = 0; frame < 5; ++frame) world.Step(0.02);
    EXPECT_FALSE(task.IsDone());
    // Tag and component go on while the head is still inactive, so the waiting launch first meets
    // a complete main camera.
    head->tag = engine::xr::Camera::MAIN_CAMERA_TAG;
    head->AddComponent<engine::xr::Camera>();
    head->SetActive(true);
    // A quarter turn about y swings forward from +z to +x, so a panel one metre ahead belongs at
    // (1, 1.6, 0). It is set before the next frame, so the launch cannot pick up the old
    // direction.
    head->transform.localRotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    for (int frame = 0; frame < 10 && !task.IsDone(); ++frame) {
        clock.Advance(0.03);
        world.Step(0.03);
    }
    ASSERT_TRUE(task.IsDone());
    Handle<SceneObject> panel = task.Result();
    ASSERT_TRUE(panel);
    glm::vec3 position = panel->transform.Position();
    EXPECT_NEAR(position.x, 1.0f, 1e-4);
    EXPECT_NEAR(position.z, 0.0f, 1e-4);
    EXPECT_NEAR(position.y, 1.6f, 1e-4);
    // The panel's forward axis runs along the gaze, away from the user; that is the orientation in
    // which it faces them.
    EXPECT_NEAR(glm::dot(panel->transform.Forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-4);
}

TEST_F(PanelsTest, PlacementFollowsWhatIsShownNotTheScrolledContentOrHiddenParts) {
    // A 1 m x 0.6 m panel with a scroll view; its content and a hidden pane may be far taller.
    struct Case {
        const char* what;
        int contentRows;  // 0.4 m each, hanging below the viewport
        bool tallHiddenPane;
    };
    const Case cases[] = {{"empty", 0, false},
                          {"forty rows", 40, false},
                          {"a hidden 20 m pane", 0, true},
                          {"both", 120, true}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // A launch of a known name would return the panel already registered, so each row has its
        // own: ScrollPanel0, ScrollPanel40, ScrollPanel0h and ScrollPanel120h.
        std::string name = std::string("ScrollPanel") + std::to_string(item.contentRows) +
                           (item.tallHiddenPane ? "h" : "");
        engine::Prefabs::Register(
            "Prefabs/" + name,
            [item, name](engine::World& world, SceneObject* parent) -> SceneObject& {
                // The factory runs later, from Launch, so it works on copies of the row and the
                // name.
                SceneObject& panel = world.CreateObject(name, parent);
                SceneObject& body = engine::ui::MakeRect(world, "Body", &panel, {1000.0f, 600.0f});
                body.AddComponent<engine::ui::Canvas>();
                // 1000 x 600 units at 0.001 give the 1 m x 0.6 m panel; the units below shrink the
                // same way.
                body.transform.localScale = glm::vec3(0.001f);
                engine::ui::MakeImage(world, "Background", &body, {1000.0f, 600.0f});
                SceneObject& scrollObject =
                    engine::ui::MakeRect(world, "Scroll", &body, {900.0f, 400.0f});
                auto& scroll = scrollObject.AddComponent<engine::ui::ScrollRect>();
                SceneObject& viewport =
                    engine::ui::MakeRect(world, "Viewport", &scrollObject, {900.0f, 400.0f});
                SceneObject& content =
                    engine::ui::MakeRect(world, "Content", &viewport, {900.0f, 400.0f});
                scroll.viewport = viewport.GetComponent<engine::ui::RectTransform>();
                scroll.content = content.GetComponent<engine::ui::RectTransform>();
                // Forty rows of 400 units reach 16000 units, or 16 m. Counted as panel height,
                // their half of 8 m would exceed the eye height and push the adjuster to 8.2.
                for (int row = 0; row < item.contentRows; ++row) {
                    engine::ui::MakeImage(world, "Row", &content, {900.0f, 400.0f},
                                          {0.0f, -400.0f * static_cast<float>(row)});
                }
                if (item.tallHiddenPane) {
                    engine::ui::MakeImage(world, "Pane", &body, {1000.0f, 20000.0f})
                        .Owner()
                        .SetActive(false);
                }
                return panel;
            });
        head->tag = engine::xr::Camera::MAIN_CAMERA_TAG;
        // The rows share one head, so the camera is added in the first turn and found in the later
        // ones.
        if (head->GetComponent<engine::xr::Camera>() == nullptr)
            head->AddComponent<engine::xr::Camera>();
        Handle<SceneObject> panel = Launch(name, false);
        ASSERT_TRUE(panel);
        EXPECT_NEAR(panel->transform.Position().y, 1.6f, 1e-4);
        // The visible height of 0.6 m is below the eye height of 1.6 m, so the adjuster keeps its
        // 1.5.
        EXPECT_FLOAT_EQ(UIManager::instance().CameraHeightAdjuster, 1.5f);
    }
}

TEST_F(PanelsTest, ALaunchThatNeverSeesACameraGivesUpWithALogLine) {
    UIManager::instance().cameraWaitSeconds = 0.1;  // four looks, 25 ms apart
    auto task = UIManager::instance().LaunchUI("TestPanel", false);
    int frames = 0;
    // A frame of 30 ms is longer than the 25 ms between looks, so four looks need at least four
    // frames. The limit of 20 frames allows 0.6 s, well past the 0.1 s wait.
    for (; frames < 20 && !task.IsDone(); ++frames) {
        clock.Advance(0.03);
        world.Step(0.03);
    }
    ASSERT_TRUE(task.IsDone());
    EXPECT_GE(frames, 4) << "it looked for the camera first";
    EXPECT_FALSE(task.Result());
    EXPECT_TRUE(log.Contains("The panel TestPanel is not placed: no main camera after 0.1 s",
                             engine::LogLevel::Error));
    EXPECT_TRUE(UIManager::instance().activeUI.empty()) << "an unplaced panel is not registered";
}

TEST_F(PanelsTest, RegistryReusesRegistersFirstAndReplacesADestroyedPanel) {
    head->tag = engine::xr::Camera::MAIN_CAMERA_TAG;
    head->AddComponent<engine::xr::Camera>();
    Handle<SceneObject> first = Launch("TestPanel", false);
    ASSERT_TRUE(first);
    // Closing hides the panel but keeps the object and its registry entry, so the next launch
    // returns the same object and shows it again.
    UIManager::instance().CloseUI("TestPanel");
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(Launch("TestPanel", false), first);
    EXPECT_TRUE(first->ActiveSelf());

    // With multiple set, a new panel is made although one is registered. The registry keeps the
    // first, which is why the next CloseUI hides that one and leaves the second visible.
    Handle<SceneObject> second = Launch("TestPanel", true);
    EXPECT_NE(second, first);
    UIManager::instance().CloseUI("TestPanel");
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_TRUE(second->ActiveSelf());

    UIManager::instance().DestroyUI(first.Get());
    // The handle is checked after a frame has passed, while the registry still holds the entry of
    // the destroyed panel.
    world.Step(0.02);
    EXPECT_FALSE(first);
    UIManager::instance().CloseUI("TestPanel");  // the dead entry: nothing happens
    // The loaded copy of that name comes first; with it gone too, a new one from the template.
    Handle<SceneObject> replaced = Launch("TestPanel", false);
    EXPECT_EQ(replaced, second);
    // The copy found by name takes over the registry key, so a later CloseUI would reach it.
    EXPECT_EQ(UIManager::instance().activeUI["TestPanel"], second);

    EXPECT_FALSE(Launch("NoSuchPanel", false));
    EXPECT_TRUE(log.Contains("can't create ORVEL UI..."));
}

TEST_F(PanelsTest, ErrorOverlayTextsAndInstanceHandlesReadEmptyAfterDestroy) {
    RegisterHubPrefabs();
    SceneObject* hub = engine::Prefabs::Instantiate(world, "Prefabs/UI_ORVEL_Hub");
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(UI_HubListings_V2::instance);
    UI_ORVEL_Error& error = *UI_HubListings_V2::instance->ORVEL_Error;
    // An empty message falls back to the default text, the flag decides whether the relaunch
    // button shows, and the last argument becomes the close button's label.
    error.ShowError("", false, "Continue");
    EXPECT_EQ(error.ErrorMessage->text, UI_ORVEL_Error::DEFAULT_MESSAGE);
    EXPECT_TRUE(error.ErrorScreen->ActiveInHierarchy());
    EXPECT_FALSE(error.Button_Relaunch->ActiveSelf());
    EXPECT_EQ(error.Button_Close->FindChild("Text")->GetComponent<engine::ui::Text>()->text,
              "Continue");
    error.ShowError("There was a connection error.", true, "Try Again");
    EXPECT_TRUE(error.Button_Relaunch->ActiveSelf());
    error.HideError();
    EXPECT_FALSE(error.ErrorScreen->ActiveSelf());
    // Hiding also clears the message, so no old text is left behind.
    EXPECT_EQ(error.ErrorMessage->text, "");

    UIElement& element = *hub->GetComponent<UIElement>();
    element.ToggleUIConstraints();
    EXPECT_TRUE(element.UITransformsLocked);
    EXPECT_EQ(element.UIRigidbody->constraints, UIElement::FREEZE_ROTATION_X_AND_Z);
    element.ToggleUIConstraints();
    EXPECT_FALSE(element.UITransformsLocked);
    EXPECT_EQ(element.UIRigidbody->constraints, 0);

    // The references taken above and the hub pointer end with this object, so from here on only
    // the static handles are read.
    world.Destroy(*hub);
    world.Step(0.02);
    EXPECT_FALSE(UI_HubListings_V2::instance);
    EXPECT_TRUE(UI_ImageLoader::Instance);  // the loader outlives the panel
}

}  // namespace
