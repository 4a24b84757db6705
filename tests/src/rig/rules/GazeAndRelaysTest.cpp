// Gaze dwell (one timer carried from target to target, strict dwell, destroyed or fill-less
// targets), the trigger relay's subscriptions and thumbstick scrolling of one scrollbar.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/rig/gaze/TQXRGazeInteractable.h"
#include "src/rig/gaze/TQXRGazeInteractor.h"
#include "src/rig/input/UI_OnTriggerPress.h"
#include "src/rig/input/UI_ThumbstickScrolling.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/xr/InputAction.h"

#include <gtest/gtest.h>

namespace rig_test {
namespace {

using engine::xr::XRNode;

// Puts an eye at head height and two small targets within its 1 m reach: A is 0.8 m ahead, B about
// 0.85 m away diagonally (the root of 0.36 + 0.36). No player rig is built, so a test turns the
// eye with LookAt and lets time pass with Gaze.
class GazeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eye = &headset.world.CreateObject("Eye").AddComponent<TQXRGazeInteractor>();
        eye->Owner().transform.localPosition = {0.0f, 1.6f, 0.0f};
        a = &Target("A", {0.0f, 1.6f, 0.8f});
        b = &Target("B", {0.6f, 1.6f, 0.6f});
        headset.world.Step(0.0);
    }
    TQXRGazeInteractable& Target(const char* name, glm::vec3 at) {
        engine::SceneObject& object = headset.world.CreateObject(name);
        object.transform.localPosition = at;
        object.AddComponent<engine::physics::BoxCollider>().SetSize(glm::vec3(0.1f));
        auto& target = object.AddComponent<TQXRGazeInteractable>();
        target.timerImage = &headset.world.CreateObject(std::string(name) + "Fill")
                                 .AddComponent<engine::ui::Image>();
        target.timerImage->SetFillAmount(0.0f);
        // Each firing appends the name, so the string shows how often and in which order targets
        // fired. The lambda keeps only the pointer, so the name must outlive the target, as a
        // literal does.
        target.onInteract.AddListener([this, name] { fired += name; });
        return target;
    }
    // Null aims along negative z, where these tests place nothing. The direction is worked out
    // once, so a target moved afterwards needs a new call.
    void LookAt(const TQXRGazeInteractable* target) {
        glm::vec3 to = target ? target->GetTransform().Position() : glm::vec3(0.0f, 1.6f, -1.0f);
        glm::vec3 direction = glm::normalize(to - eye->GetTransform().Position());
        eye->GetTransform().localRotation = glm::quatLookAtLH(direction, glm::vec3(0, 1, 0));
    }
    // Eighths of a second, so the sums stay exact.
    void Gaze(int eighths) {
        for (int step = 0; step < eighths; ++step) headset.Frame(0.125);
    }
    float Fill(const TQXRGazeInteractable* target) { return target->timerImage->FillAmount(); }

    RigWorld headset{false};
    TQXRGazeInteractor* eye = nullptr;
    TQXRGazeInteractable* a = nullptr;
    TQXRGazeInteractable* b = nullptr;
    std::string fired;
};

// Eight frames of 0.125 s make exactly 1 s, which fills the image without firing; the ninth makes
// 1.125 s and fires.
TEST_F(GazeTest, FiresOnceInTheFirstFrameBeyondTheDwellTime) {
    LookAt(a);
    Gaze(8);
    EXPECT_EQ(fired, "") << "at exactly the dwell time of 1 s it has not fired";
    EXPECT_FLOAT_EQ(Fill(a), 1.0f);
    Gaze(1);
    EXPECT_EQ(fired, "A");
    EXPECT_TRUE(a->isActivated);
    EXPECT_FLOAT_EQ(Fill(a), 0.0f);
    Gaze(20);
    EXPECT_EQ(fired, "A") << "a fired target counts no more gaze";
    a->SetActivation(false);
    Gaze(9);
    EXPECT_EQ(fired, "AA");
}

// The rows of the table share all state: each starts from the timer, fills and firings the row
// before it left, so moving or removing one shifts the values after it.
TEST_F(GazeTest, OneTimerCarriesTheCountedTimeFromTargetToTarget) {
    // A plain object (no interactable) between the targets.
    engine::SceneObject& wall = headset.world.CreateObject("Wall");
    wall.transform.localPosition = {-0.6f, 1.6f, 0.6f};
    wall.AddComponent<engine::physics::BoxCollider>().SetSize(glm::vec3(0.1f));
    enum class Look { A, B, Wall, Away };
    auto lookAt = [&](Look look) {
        if (look == Look::Wall) {
            glm::vec3 direction =
                glm::normalize(wall.transform.localPosition - eye->GetTransform().Position());
            eye->GetTransform().localRotation = glm::quatLookAtLH(direction, glm::vec3(0, 1, 0));
            return;
        }
        LookAt(look == Look::A ? a : look == Look::B ? b : nullptr);
    };
    struct Step {
        const char* what;
        Look look;
        int eighths;
        const char* fired;
        float timer;
        float fillA;
        float fillB;
    };
    // Five frames on A give 0.625, three on B raise the same timer to 1.0, and one more fires B
    // after only four frames on it. A's fill of 0.625 outlasts both that firing and the look away,
    // and changes only once A is gazed at again.
    const Step steps[] = {
        {"A counts", Look::A, 5, "", 0.625f, 0.625f, 0.0f},
        {"straight onto B: the time goes on, A keeps its fill", Look::B, 3, "", 1.0f, 0.625f, 1.0f},
        {"B fires beyond the dwell time", Look::B, 1, "B", 0.0f, 0.625f, 0.0f},
        {"looking away clears", Look::Away, 1, "B", 0.0f, 0.625f, 0.0f},
        {"A again from zero", Look::A, 3, "B", 0.375f, 0.375f, 0.0f},
        {"looking away resets the timer and the fill", Look::Away, 1, "B", 0.0f, 0.0f, 0.0f},
        {"A from zero once more", Look::A, 3, "B", 0.375f, 0.375f, 0.0f},
        {"a hit without an interactable only pauses the count", Look::Wall, 2, "B", 0.375f, 0.375f,
         0.0f},
        {"back on A the count goes on", Look::A, 5, "B", 1.0f, 1.0f, 0.0f},
        {"A fires", Look::A, 1, "BA", 0.0f, 0.0f, 0.0f},
        {"a fired A counts nothing", Look::A, 4, "BA", 0.0f, 0.0f, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        lookAt(step.look);
        Gaze(step.eighths);
        EXPECT_EQ(fired, step.fired);
        EXPECT_NEAR(eye->gazeTimer, step.timer, 1e-5f);
        EXPECT_NEAR(Fill(a), step.fillA, 1e-5f);
        EXPECT_NEAR(Fill(b), step.fillB, 1e-5f);
    }
}

TEST_F(GazeTest, OutOfReachOffMaskDestroyedFillLessAndZeroDwellTargetsFailNothing) {
    b->Owner().transform.localPosition = {0.9f, 1.6f, 0.9f};  // beyond 1 m
    LookAt(b);
    // 20 frames are 2.5 s, far beyond the dwell time, so the silence comes from the distance of
    // about 1.27 m and not from too short a look.
    Gaze(20);
    EXPECT_EQ(fired, "");
    EXPECT_FALSE(eye->gazedTarget);

    LookAt(a);
    a->Owner().layer = 3;
    eye->raycastMask = ~(1u << 3);
    Gaze(20);
    EXPECT_EQ(fired, "");
    eye->raycastMask = ~0u;

    // Puts 0.375 s on the timer first, so the zero expected after the destruction is a real reset.
    // The eye is not turned and ends up facing an empty spot.
    Gaze(3);
    headset.world.Destroy(a->Owner());
    Gaze(2);
    EXPECT_EQ(eye->gazeTimer, 0.0f);
    EXPECT_FALSE(eye->gazedTarget);

    b->Owner().transform.localPosition = {0.0f, 1.6f, 0.8f};
    b->timerImage.Reset();
    // With a dwell time of 0 the first frame's 0.125 s is already beyond it. The expected "B" also
    // shows that A never fired.
    b->timeTillInteract = 0.0f;
    LookAt(b);
    Gaze(1);
    EXPECT_EQ(fired, "B");
}

// Presses add up over the table: none, one from the left hand, then two from a single right press
// because the second TriggerStarted adds a second subscription, which makes 3. One TriggerEnded
// removes both, and disabling ends a new one, so the count stays there.
TEST(UI_OnTriggerPressTest, EachSubscriptionRaisesOncePerPressUntilEndedOrDisabled) {
    RigWorld headset;
    auto& relay = headset.world.CreateObject("Panel").AddComponent<UI_OnTriggerPress>();
    relay.leftTriggerReference =
        engine::xr::InputActionReference::Create(headset.rig.actions->Find("Left/Trigger"));
    relay.rightTriggerReference =
        engine::xr::InputActionReference::Create(headset.rig.actions->Find("Right/Trigger"));
    int presses = 0;
    relay.onTriggerPress.AddListener([&] { ++presses; });
    // Holds the trigger for one frame and releases it for one, so that the next call is a fresh
    // press.
    auto press = [&](XRNode hand) {
        headset.runtime.SetButton(hand, "trigger", true);
        headset.Frame();
        headset.runtime.SetButton(hand, "trigger", false);
        headset.Frame();
    };
    struct Step {
        const char* what;
        void (*before)(UI_OnTriggerPress&);
        XRNode hand;
        int presses;
    };
    const Step steps[] = {
        {"not subscribed", [](UI_OnTriggerPress&) {}, XRNode::RightHand, 0},
        {"subscribed", [](UI_OnTriggerPress& r) { r.TriggerStarted(); }, XRNode::LeftHand, 1},
        {"twice", [](UI_OnTriggerPress& r) { r.TriggerStarted(); }, XRNode::RightHand, 3},
        {"ended", [](UI_OnTriggerPress& r) { r.TriggerEnded(); }, XRNode::RightHand, 3},
        {"disabled",
         [](UI_OnTriggerPress& r) {
             r.TriggerStarted();
             r.SetEnabled(false);
         },
         XRNode::LeftHand, 3},
    };
    for (const Step& step : steps) {
        step.before(relay);
        press(step.hand);
        EXPECT_EQ(presses, step.presses) << step.what;
    }
    relay.TriggerStarted();
    headset.world.Destroy(relay.Owner());
    headset.Frame();
    press(XRNode::LeftHand);  // reaches no dead component
    EXPECT_EQ(presses, 3);
}

// A stick held fully up moves the bar by 1 per second for each counted controller: five frames of
// 0.1 s give 0.5 with one and 1.0 with two.
TEST(UI_ThumbstickScrollingTest, SticksOfTheControllersFoundFirstMoveTheBar) {
    struct Row {
        const char* what;
        bool leftConnected;
        bool rightConnected;
        float expected;
    };
    const Row rows[] = {{"both sticks add up", true, true, 1.0f},
                        {"one controller", false, true, 0.5f},
                        {"none", false, false, 0.0f}};
    for (const Row& row : rows) {
        RigWorld headset(false);
        headset.runtime.SetConnected(XRNode::LeftHand, row.leftConnected);
        headset.runtime.SetConnected(XRNode::RightHand, row.rightConnected);
        engine::SceneObject& panel = headset.world.CreateObject("Panel");
        auto& bar = panel.AddComponent<engine::ui::Scrollbar>();
        auto& scrolling = panel.AddComponent<UI_ThumbstickScrolling>();
        scrolling.scrollBar = &bar;
        // The controllers are looked up by the end of this frame, so the connection states must be
        // set before it. In the second row the left stick joins too late, and the bar reaches 0.5
        // instead of 1.0.
        headset.Frame();
        // Connecting later does not count.
        headset.runtime.SetConnected(XRNode::LeftHand, true);
        headset.runtime.SetStick(XRNode::LeftHand, {0.0f, 1.0f});
        headset.runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
        headset.Frames(5, 0.1);
        EXPECT_EQ(bar.Value(), 0.0f) << "blocked until allowed";
        scrolling.AllowScrolling();
        headset.Frames(5, 0.1);
        EXPECT_NEAR(bar.Value(), row.expected, 1e-4f) << row.what;
        // Another second would carry one stick to 1.5 and two to 3.0, so this checks the upper
        // limit.
        headset.Frames(10, 0.1);
        EXPECT_LE(bar.Value(), 1.0f);
    }
}

}  // namespace
}  // namespace rig_test
