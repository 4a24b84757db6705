// The interaction framework on loopback parts: a near-far interactor's ray into a canvas (hover
// events that tell scrollable parts, a button pressed and released, stick scrolling, viewport
// clipping), its near grab that the object follows, and a teleport ray that lands the rig.

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/xr/Camera.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/InputActionAsset.h"
#include "engine/xr/InputActionManager.h"
#include "engine/xr/LocomotionMediator.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/SimulatedXRRuntime.h"
#include "engine/xr/TeleportationArea.h"
#include "engine/xr/TeleportationProvider.h"
#include "engine/xr/TrackedPoseDriver.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XROrigin.h"
#include "engine/xr/XRRayInteractor.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::xr {
namespace {

using ui::RectTransform;

// Wires simulated controls to input actions, and tracked poses to a rig whose right hand carries
// the interactor. A test changes the runtime's pose or controls, calls Frame to let the world
// react, and then reads hovers, clicks or the interactor itself.
class InteractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        XRRuntime::SetCurrent(&runtime);
        auto& manager = world.CreateObject("Input").AddComponent<InputActionManager>();
        // Kept disabled until the asset has its actions and is listed, so that enabling the
        // manager meets the complete set.
        manager.SetEnabled(false);
        auto action = [&](const char* name, InputActionType type, const char* control,
                          ControlPart part) {
            return InputActionReference::Create(
                asset->Add(name, type, {{XRNode::RightHand, control, part}}));
        };
        select = action("Select", InputActionType::Button, "grip", ControlPart::Value);
        press = action("UI Press", InputActionType::Button, "trigger", ControlPart::Value);
        scroll = action("UI Scroll", InputActionType::Value, "thumbstick", ControlPart::Axis);
        // One axis of the stick serves as a button here: pushing it forward to 1 presses it, and
        // letting it return to 0 releases it.
        aim = action("Teleport Mode", InputActionType::Button, "thumbstick", ControlPart::AxisY);
        manager.actionAssets.push_back(asset);
        manager.SetEnabled(true);

        origin = &world.CreateObject("XRRig").AddComponent<XROrigin>();
        // Head and hand are children of the rig, so moving the rig carries the camera and the
        // interactors with it.
        SceneObject& head = world.CreateObject("Head", &origin->Owner());
        head.AddComponent<TrackedPoseDriver>().node = XRNode::Head;
        origin->camera = &head.AddComponent<Camera>();
        hand = &world.CreateObject("RightHand", &origin->Owner());
        hand->AddComponent<TrackedPoseDriver>().node = XRNode::RightHand;
        interactor = &world.CreateObject("NearFar", hand).AddComponent<NearFarInteractor>();
        interactor->selectInput = select;
        interactor->uiPressInput = press;
        interactor->uiScrollInput = scroll;
        interactor->uiHoverEntered.AddListener([this](const UIHoverEventArgs& args) {
            hovers.push_back("enter " + args.uiObject->name +
                             (args.deviceModel.isScrollable ? " scrollable" : ""));
        });
        interactor->uiHoverExited.AddListener([this](const UIHoverEventArgs& args) {
            hovers.push_back("exit " + args.uiObject->name);
        });
        BuildPanel();
        // Starts with the ray behind the hand, away from the panel, so that the step of no length
        // settles the scene without leaving a hover in the journal.
        PointAt({0.0f, 1.5f, -2.0f});
        world.Step(0.0);
    }
    // Runs before the members are destroyed. The runtime goes before the world does, so the global
    // pointer has to be cleared here, or it would dangle while the world's objects are torn down.
    void TearDown() override { XRRuntime::SetCurrent(nullptr); }

    // A 1 m × 1 m canvas 2 m ahead: a button at the top, a scroll view below with a list of
    // 3 m of rows of which 0.4 m show.
    void BuildPanel() {
        SceneObject& canvas = RectTransform::CreateObject(world, "Canvas");
        canvas.AddComponent<ui::Canvas>();
        canvas.GetComponent<RectTransform>()->SetSizeDelta({1000.0f, 1000.0f});
        canvas.transform.localPosition = {0.0f, 1.5f, 2.0f};
        // 1000 units at 0.001 make one metre, so the canvas spans y 1.0 to 2.0 in the world. The
        // button, 300 units above the middle, covers y 1.7 to 1.9 and x -0.2 to 0.2; the list, 200
        // below it, covers y 1.1 to 1.5.
        canvas.transform.localScale = glm::vec3(0.001f);
        SceneObject& buttonObject = RectTransform::CreateObject(world, "Button", &canvas);
        buttonObject.GetComponent<RectTransform>()->SetSizeDelta({400.0f, 200.0f});
        buttonObject.GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, 300.0f});
        buttonObject.AddComponent<ui::Image>();
        button = &buttonObject.AddComponent<ui::Button>();
        button->onClick.AddListener([this] { ++clicks; });

        SceneObject& view = RectTransform::CreateObject(world, "List", &canvas);
        view.GetComponent<RectTransform>()->SetSizeDelta({800.0f, 400.0f});
        view.GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, -200.0f});
        list = &view.AddComponent<ui::ScrollRect>();
        list->horizontal = false;
        SceneObject& viewport = RectTransform::CreateObject(world, "Viewport", &view);
        viewport.GetComponent<RectTransform>()->StretchToParent();
        viewport.AddComponent<ui::Image>();
        SceneObject& content = RectTransform::CreateObject(world, "Content", &viewport);
        auto* contentRect = content.GetComponent<RectTransform>();
        // Anchors and pivot both sit at the top edge, so the 3000 units of height hang downwards
        // from the viewport's top. With 400 showing, 2600 are left to scroll.
        contentRect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        contentRect->SetPivot({0.5f, 1.0f});
        contentRect->SetSizeDelta({0.0f, 3000.0f});
        list->viewport = viewport.GetComponent<RectTransform>();
        list->content = contentRect;
        for (int index = 0; index < 15; ++index) {
            SceneObject& row =
                RectTransform::CreateObject(world, "Row" + std::to_string(index), &content);
            auto* rect = row.GetComponent<RectTransform>();
            rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
            rect->SetSizeDelta({700.0f, 180.0f});
            // Rows are 200 units apart and 180 high, leaving gaps of 20. Row0 is centred 100 below
            // the top, at world y 1.4 while the list is unscrolled, and the fifteenth ends at
            // 2990, just inside the content.
            rect->SetAnchoredPosition({0.0f, -100.0f - 200.0f * static_cast<float>(index)});
            row.AddComponent<ui::Image>();
        }
        // 1 is the top of the list and 0 the bottom.
        list->SetVerticalNormalizedPosition(1.0f);
    }

    // Points the right hand, standing at (0, 1.5, 0), at a world point.
    void PointAt(glm::vec3 target) {
        glm::vec3 from{0.0f, 1.5f, 0.0f};
        runtime.SetPose(XRNode::RightHand, from,
                        glm::quatLookAtLH(glm::normalize(target - from), glm::vec3(0, 1, 0)));
    }
    void Frame(double seconds = 1.0 / 60.0) {
        // The clock and the step move by the same amount, so time read from the clock agrees with
        // the delta handed to the components.
        clock.Advance(seconds);
        world.Step(seconds);
    }

    // The order of these three matters: the world is built from the clock and the physics from the
    // world, and they are destroyed in reverse.
    ManualClock clock;
    World world{clock};
    physics::PhysicsWorld physics{world};
    SimulatedXRRuntime runtime;
    std::shared_ptr<InputActionAsset> asset = std::make_shared<InputActionAsset>();
    InputActionReferencePtr select, press, scroll, aim;
    // The world owns the objects behind these pointers; SetUp fills them in anew for each test.
    XROrigin* origin = nullptr;
    SceneObject* hand = nullptr;
    NearFarInteractor* interactor = nullptr;
    ui::Button* button = nullptr;
    ui::ScrollRect* list = nullptr;
    int clicks = 0;
    std::vector<std::string> hovers;
};

TEST_F(InteractorTest, RayHoversCanvasElementsAndTellsWhichOnesScroll) {
    PointAt({0.0f, 1.8f, 2.0f});  // the button
    Frame();

    PointAt({0.0f, 1.4f, 2.0f});  // the first row, inside the viewport
    Frame();
    PointAt({0.0f, 1.5f, -2.0f});  // away
    Frame();
    const std::vector<std::string> expected = {"enter Button", "exit Button",
                                               "enter Row0 scrollable", "exit Row0"};
    // The order counts: the old element's exit comes before the new one's enter, and only the row
    // is marked as scrollable.
    EXPECT_EQ(hovers, expected);
}

TEST_F(InteractorTest, EventTriggersHearTheRayEnterAndLeaveTheirObjects) {
    // A badge inside the button, each with a trigger: moving between them leaves and enters the
    // badge alone, as the ray stays within the button.
    std::vector<std::string> heard;
    auto listen = [&](SceneObject& object, const std::string& name) {
        auto& trigger = object.AddComponent<ui::EventTrigger>();
        trigger.AddListener(ui::EventTriggerType::PointerEnter,
                            [&heard, name] { heard.push_back("enter " + name); });
        trigger.AddListener(ui::EventTriggerType::PointerExit,
                            [&heard, name] { heard.push_back("exit " + name); });
    };
    SceneObject& badge = RectTransform::CreateObject(world, "Badge", &button->Owner());
    badge.GetComponent<RectTransform>()->SetSizeDelta({100.0f, 100.0f});
    badge.GetComponent<RectTransform>()->SetAnchoredPosition({150.0f, 0.0f});
    badge.AddComponent<ui::Image>();
    listen(button->Owner(), "button");
    listen(badge, "badge");

    struct Step {
        glm::vec3 target;
        std::vector<std::string> heard;
    };
    // The badge covers x 0.10 to 0.20 and y 1.75 to 1.85, so -0.1 meets the button beside it and
    // 0.15 meets the badge. The targets in front lie in the canvas plane at z 2, so their x and y
    // are where the ray lands.
    const glm::vec3 onButton{-0.1f, 1.8f, 2.0f}, onBadge{0.15f, 1.8f, 2.0f},
        onRow{0.0f, 1.4f, 2.0f}, away{0.0f, 1.5f, -2.0f};
    const std::vector<Step> steps = {
        {onButton, {"enter button"}},
        {onBadge, {"enter badge"}},
        {onButton, {"exit badge"}},
        {onRow, {"exit button"}},
        {onBadge, {"enter badge", "enter button"}},
        {away, {"exit badge", "exit button"}},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        // Cleared for every step, so each list holds the events of that one frame. Coming from
        // outside or leaving altogether tells the badge first and then the button around it.
        heard.clear();
        PointAt(steps[index].target);
        Frame();
        EXPECT_EQ(heard, steps[index].heard) << "step " << index;
    }
}

TEST_F(InteractorTest, ATriggerPressAndReleaseOverAButtonClicksIt) {
    PointAt({0.0f, 1.8f, 2.0f});
    Frame();
    runtime.SetValue(XRNode::RightHand, "trigger", 1.0f);
    Frame();
    // A second frame gives the press time to get through the action and the interactor, so the
    // count does not hinge on which of them updates first.
    Frame();
    EXPECT_EQ(clicks, 0) << "a click comes with the release";
    runtime.SetValue(XRNode::RightHand, "trigger", 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(clicks, 1);
    // Pressed over the button and released away from it: no click.
    runtime.SetValue(XRNode::RightHand, "trigger", 1.0f);
    Frame();
    Frame();
    // The pose and the release are both set before the next frame, so the release arrives with the
    // ray already off the button.
    PointAt({0.0f, 1.5f, -2.0f});
    runtime.SetValue(XRNode::RightHand, "trigger", 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(InteractorTest, TheStickScrollsTheHoveredListAndHiddenRowsAreNotHit) {
    PointAt({0.0f, 1.4f, 2.0f});
    Frame();
    runtime.SetStick(XRNode::RightHand, {0.0f, -1.0f});
    // Four seconds of holding the stick down, which covers the 2600 units if the list scrolls at
    // 650 or more a second. Time left over must not push it past the bottom.
    for (int frame = 0; frame < 240; ++frame) Frame();
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0.0f, 1e-4f) << "scrolled to the bottom";
    // The ray still lands 100 units below the viewport's top. With the content moved by 2600 that
    // is 2700 down the list, the middle of Row13.
    EXPECT_NE(interactor->HoveredUI()->name, "Row0");
    // The stick is still held down, so the list would leave the top again if the action went on
    // being read.
    scroll->action()->Disable();
    list->SetVerticalNormalizedPosition(1.0f);
    Frame();
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 1.0f, 1e-4f)
        << "the disabled action scrolls nothing";
    // Below the viewport the rows of the list are clipped away: the ray hits nothing there.
    PointAt({0.0f, 0.95f, 2.0f});
    Frame();
    EXPECT_FALSE(interactor->HoveredUI());
}

TEST_F(InteractorTest, NearGrabFollowsTheHandUntilTheGripOpens) {
    SceneObject& cube = world.CreateObject("Cube");
    // The cube reaches 0.05 m from its middle in each direction, so the hand at (0, 1.5, 0)
    // touches its edge and is near enough to grab.
    cube.transform.localPosition = {0.05f, 1.5f, 0.05f};
    cube.AddComponent<physics::BoxCollider>().SetSize(glm::vec3(0.1f));
    auto& grab = cube.AddComponent<XRGrabInteractable>();
    PointAt({0.0f, 1.5f, 1.0f});
    Frame();
    EXPECT_EQ(interactor->HoveredInteractable().Get(), &grab);
    runtime.SetValue(XRNode::RightHand, "grip", 1.0f);
    Frame();
    Frame();
    ASSERT_TRUE(grab.IsSelected());
    // The hand keeps its identity rotation, so the offset of (0.05, 0, 0.05) from hand to cube is
    // carried along unturned: (0.5, 1, 0) becomes (0.55, 1, 0.05).
    runtime.SetPose(XRNode::RightHand, {0.5f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    Frame();
    EXPECT_NEAR(glm::length(cube.transform.Position() - glm::vec3(0.55f, 1.0f, 0.05f)), 0.0f,
                1e-4f);
    runtime.SetValue(XRNode::RightHand, "grip", 0.0f);
    Frame();
    Frame();
    EXPECT_FALSE(grab.IsSelected());
    // The hand goes back to where it began; a cube still held would follow it to x 0.05.
    runtime.SetPose(XRNode::RightHand, {0.0f, 1.5f, 0.0f}, glm::quat(1, 0, 0, 0));
    Frame();
    EXPECT_NEAR(cube.transform.Position().x, 0.55f, 1e-4f) << "released where it was let go";
}

TEST_F(InteractorTest, TeleportRayLandsTheRigWhereItPointedAndACanceledAimDoesNot) {
    SceneObject& body = world.CreateObject("Body");
    // The rig moves under the object with the character controller, and the mediator is given
    // both. The floor's area reaches them through the provider.
    origin->Owner().SetParent(&body);
    auto& capsule = body.AddComponent<physics::CharacterController>();
    capsule.SetRadius(0.2f);
    auto& mediator = world.CreateObject("Locomotion").AddComponent<LocomotionMediator>();
    mediator.xrOrigin = origin;
    mediator.characterController = &capsule;
    auto& provider = mediator.Owner().AddComponent<TeleportationProvider>();
    provider.mediator = &mediator;
    SceneObject& floor = world.CreateObject("Floor");
    // Half the thickness of 0.1 below zero puts the floor's upper face at y 0, the height expected
    // of the hit and of the rig after landing.
    floor.transform.localPosition = {0.0f, -0.05f, 0.0f};
    floor.AddComponent<physics::BoxCollider>().SetSize({20.0f, 0.1f, 20.0f});
    floor.AddComponent<TeleportationArea>().teleportationProvider = &provider;
    auto& ray = world.CreateObject("Ray", hand).AddComponent<XRRayInteractor>();
    ray.selectInput = aim;
    // The near-far interactor sits on the same hand and reads the same stick, so it is switched
    // off to leave the teleport ray alone with the input.
    interactor->Owner().SetActive(false);
    world.Step(0.0);

    // A straight line to this point passes the panel's z of 2 at y 0.5, under its lower edge at
    // 1.0.
    PointAt({0.0f, 0.0f, 3.0f});
    runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
    Frame();
    Frame();
    ASSERT_TRUE(ray.CurrentHitPoint());
    // Copied while the aim is still held, since the hit point belongs to the ray, and the ray
    // moves with the rig once the teleport happens.
    const glm::vec3 target = *ray.CurrentHitPoint();
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    runtime.SetStick(XRNode::RightHand, {0.0f, 0.0f});
    Frame();
    Frame();
    Frame();
    // The head is what must arrive over the target, so x and z are read from the camera. The
    // height is checked on the rig, as the head keeps its own height above the floor.
    glm::vec3 head = origin->camera->GetTransform().Position();
    EXPECT_NEAR(head.x, target.x, 1e-3f);
    EXPECT_NEAR(head.z, target.z, 1e-3f);
    EXPECT_NEAR(origin->GetTransform().Position().y, 0.0f, 1e-3f);

    // Aimed, then the ray is switched off before the release: no teleport.
    runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
    // Aimed to the side, because x is the coordinate compared below and the first landing left it
    // near 0.
    PointAt({2.0f, 0.0f, 3.0f});
    Frame();
    Frame();
    // Switched off with the stick still forward, so the release that follows finds no active ray
    // to act on it.
    ray.Owner().SetActive(false);
    runtime.SetStick(XRNode::RightHand, {0.0f, 0.0f});
    Frame();
    Frame();
    EXPECT_NEAR(origin->camera->GetTransform().Position().x, head.x, 1e-3f);
}

}  // namespace
}  // namespace engine::xr
