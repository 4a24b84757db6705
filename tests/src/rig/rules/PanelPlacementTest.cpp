// Panels placed from the rig's head camera, and the camera height adjuster's first-frame rule,
// which depends on whether the XR runtime shows a display.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/hub/panels/UIManager.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace rig_test {
namespace {

using engine::SceneObject;

// Places a panel through UIManager on a simulated headset and checks where it ends up. One test
// varies the runtime and its display count and reads the height adjuster before and after the
// first frame; the other poses the head, launches a panel and runs frames until the launch is
// done. RegisterPanel supplies the small prefab for that launch. It returns early if the name is
// already registered, since registrations do not belong to one test's world and can outlast it.
void RegisterPanel() {
    if (engine::Prefabs::Has("Prefabs/RigTestPanel")) return;
    engine::Prefabs::Register(
        "Prefabs/RigTestPanel", [](engine::World& world, SceneObject* parent) -> SceneObject& {
            SceneObject& panel = world.CreateObject("RigTestPanel", parent);
            SceneObject& body = engine::ui::RectTransform::CreateObject(world, "Body", &panel);
            // Panel sizes are in units of a millimetre: 600 by 400 at this scale is 0.6 m by 0.4 m
            // in the world.
            body.transform.localScale = glm::vec3(0.001f);
            body.GetComponent<engine::ui::RectTransform>()->SetSizeDelta({600.0f, 400.0f});
            body.AddComponent<engine::ui::Canvas>();
            body.AddComponent<engine::ui::Image>();
            return panel;
        });
}

TEST(PanelPlacementTest, AnXRDisplayLetsPanelsStandAtTheUsersOwnEyeHeight) {
    struct Row {
        const char* what;
        bool runtime;
        int displays;
        float adjuster;
    };
    // The adjuster drops to 0 if there is both a runtime and a display; a runtime alone is not
    // enough.
    const Row rows[] = {{"a headset with a display", true, 1, 0.0f},
                        {"a runtime without a display", true, 0, 1.5f},
                        {"no XR runtime", false, 0, 1.5f}};
    for (const Row& row : rows) {
        RigWorld headset(false);
        headset.runtime.SetDisplayCount(row.displays);
        // The runtime object stays alive in headset; it just stops being the current one.
        if (!row.runtime) engine::xr::XRRuntime::SetCurrent(nullptr);
        UIManager& manager = UIManager::instance();
        // Read before the first frame, where the rule is applied. Each row therefore needs a
        // manager that has not yet had a frame, so the RigWorld is made anew inside the loop.
        EXPECT_EQ(manager.CameraHeightAdjuster, 1.5f) << "at construction";
        headset.Frame();
        EXPECT_EQ(manager.CameraHeightAdjuster, row.adjuster) << row.what;
    }
}

TEST(PanelPlacementTest, PanelsStandAMetreAlongTheRigsRealGazeFacingTheUser) {
    RegisterPanel();
    struct Row {
        glm::vec3 head;
        float yaw;
        float pitch;
        glm::vec3 expected;
    };
    // A yaw of 90 degrees looks along +x, so the panel stands at 0.5 + 1 = 1.5. Looking down, one
    // metre along the gaze would be a height of 1.7 - 1 = 0.7, which is raised to 1.5 while x and
    // z stay under the head.
    const Row rows[] = {
        {{0.5f, 1.7f, 0.0f}, 90.0f, 0.0f, {1.5f, 1.7f, 0.0f}},
        // Looking straight down from 1.7 m: the fixed floor of 1.5 m holds.
        {{0.0f, 1.7f, 0.0f}, 0.0f, 90.0f, {0.0f, 1.5f, 0.0f}},
    };
    for (const Row& row : rows) {
        RigWorld headset;
        // The pitch is applied first and the yaw then turns the result about the vertical. The
        // other order would tilt the yaw axis.
        headset.runtime.SetPose(engine::xr::XRNode::Head, row.head,
                                glm::angleAxis(glm::radians(row.yaw), glm::vec3(0, 1, 0)) *
                                    glm::angleAxis(glm::radians(row.pitch), glm::vec3(1, 0, 0)));
        // The head takes the pose in a frame, so one must pass before the launch reads it.
        headset.Frame();
        auto launch = UIManager::instance().LaunchUI("RigTestPanel", false);
        // The launch finishes over several frames; the bound of 20 makes a stuck launch fail the
        // assertion below rather than hang the test.
        for (int frame = 0; frame < 20 && !launch.IsDone(); ++frame) headset.Frame(0.03);
        ASSERT_TRUE(launch.IsDone());
        engine::Handle<SceneObject> panel = launch.Result();
        ASSERT_TRUE(panel);
        EXPECT_NEAR(glm::length(panel->transform.Position() - row.expected), 0.0f, 1e-3f)
            << row.yaw << " " << row.pitch;
        // Checked for the level gaze alone: straight down has no horizontal direction for the
        // panel to face.
        if (row.pitch == 0.0f) {
            glm::vec3 forward = panel->transform.Forward();
            EXPECT_NEAR(forward.x, 1.0f, 1e-4f) << "facing the way the user looks";
        }
    }
}

}  // namespace
}  // namespace rig_test
