/*
 * Gives each hub test a signed-in headset with a tracked camera, opens the panel on request, and
 * lifts the faults afterwards because the simulator is shared.
 */
#include "tests/src/hub/HubPanelTest.h"

#include "tests/src/hub/HubSignIn.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

namespace hub_test {

void HubPanelTest::SetUp() {
    SignIn(headset, simulator);
    // Clearing after the sign-in keeps its requests out of the log that the tests read.
    simulator.ClearFaults();
    simulator.ClearRequests();
    RegisterHubPrefabs();
    engine::SceneObject& origin = headset.World().CreateObject("XR Origin");
    origin.AddComponent<engine::xr::XROrigin>();
    engine::SceneObject& head = headset.World().CreateObject("Main Camera", &origin);
    head.transform.localPosition = {0.0f, 1.6f, 0.0f};
    head.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
    head.AddComponent<engine::xr::Camera>();
}

void HubPanelTest::TearDown() {
    simulator.ClearFaults();
}

void HubPanelTest::OpenHub() {
    auto launch = UIManager::instance().LaunchUI("UI_ORVEL_Hub", false);
    ASSERT_TRUE(
        headset.RunUntil([&] { return launch.IsDone() && UI_HubListings_V2::fullyPopulated; }));
    // A failed ASSERT ends OpenHub but not the test that called it.
    ASSERT_TRUE(launch.Result());
}

}  // namespace hub_test
