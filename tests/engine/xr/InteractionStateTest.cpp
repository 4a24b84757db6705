/*
 * Drives hover and select on interactables by direct calls, with no input or ray involved, and
 * checks the events, the refusals and the dumped state that result. The fixture puts a grab
 * interactable, a knob, an outline and a grab transformer on one object and lets both
 * interactables write to a single event log. Tests call the Begin and End methods with the
 * fixture's hand, then compare the log or read the state back. The knob's value and handle
 * rotation are checked apart from that log, through its own change event.
 */
#include "engine/core/Clock.h"
#include "engine/core/SceneDump.h"
#include "engine/core/World.h"
#include "engine/xr/MeshOutline.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRInteractor.h"
#include "engine/xr/XRKnob.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::xr {
namespace {

class InteractionStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        grab = &wrapper.AddComponent<XRGrabInteractable>();
        knob = &wrapper.AddComponent<XRKnob>();
        outline = &wrapper.AddComponent<MeshOutline>();
        transformer = &wrapper.AddComponent<XRGeneralGrabTransformer>();
        // Both interactables log into the same list, so the prefix is what tells their events
        // apart and a stray event from the other one makes a comparison fail.
        for (auto* interactable : std::initializer_list<XRBaseInteractable*>{grab, knob}) {
            const std::string kind = interactable == grab ? "grab " : "knob ";
            interactable->hoverEntered.AddListener([this, kind](const InteractionEventArgs& args) {
                Record(kind + "hover entered", args);
            });
            interactable->hoverExited.AddListener([this, kind](const InteractionEventArgs& args) {
                Record(kind + "hover exited", args);
            });
            interactable->selectEntered.AddListener([this, kind](const InteractionEventArgs& args) {
                Record(kind + "select entered", args);
            });
            interactable->selectExited.AddListener([this, kind](const InteractionEventArgs& args) {
                Record(kind + "select exited", args);
            });
        }
        world.Step(0.0);
    }

    void Record(const std::string& what, const InteractionEventArgs& args) {
        // The suffixes appear only in the unusual cases, so a plain entry also proves that the
        // event was not canceled and came from the fixture's own hand.
        events.push_back(what + (args.isCanceled ? " (canceled)" : "") +
                         (args.interactorObject.Get() == &hand ? "" : " (other hand)"));
    }

    // Before the world: its destruction disables the interactables, which report it.
    std::vector<std::string> events;
    // Members are built in declaration order: the world needs the clock, and the wrapper and hand
    // need the world.
    ManualClock clock;
    World world{clock};
    SceneObject& wrapper = world.CreateObject("Wrapper");
    XRInteractor& hand = world.CreateObject("Left Hand").AddComponent<XRInteractor>();
    XRGrabInteractable* grab = nullptr;
    XRKnob* knob = nullptr;
    MeshOutline* outline = nullptr;
    XRGeneralGrabTransformer* transformer = nullptr;
};

TEST_F(InteractionStateTest, HoverAndSelectRaiseTheirEventsOnceEach) {
    EXPECT_TRUE(grab->BeginHover(hand));
    // A repeated begin from the same hand is refused and logs nothing, which is why the expected
    // list holds a single hover entry.
    EXPECT_FALSE(grab->BeginHover(hand));
    EXPECT_TRUE(grab->BeginSelect(hand));
    EXPECT_TRUE(grab->IsSelected());
    ASSERT_EQ(grab->InteractorsSelecting().size(), 1u);
    EXPECT_EQ(grab->InteractorsSelecting()[0].Get(), &hand);
    EXPECT_TRUE(grab->EndSelect(hand));
    EXPECT_FALSE(grab->EndSelect(hand));
    EXPECT_TRUE(grab->EndHover(hand));
    EXPECT_FALSE(grab->IsHovered());
    const std::vector<std::string> expected = {"grab hover entered", "grab select entered",
                                               "grab select exited", "grab hover exited"};
    EXPECT_EQ(events, expected);
}

TEST_F(InteractionStateTest, DisabledInteractablesRefuseAndDisablingCancelsWhatIsUnderWay) {
    knob->SetEnabled(false);
    EXPECT_FALSE(knob->BeginHover(hand));
    grab->BeginHover(hand);
    grab->BeginSelect(hand);
    // Drops the entered events, leaving only what the disabling itself raises.
    events.clear();
    grab->SetEnabled(false);
    // The select ends before the hover, the reverse of the order in which they began.
    const std::vector<std::string> expected = {"grab select exited (canceled)",
                                               "grab hover exited (canceled)"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(grab->IsSelected());
    EXPECT_FALSE(grab->BeginSelect(hand));
    grab->SetEnabled(true);
    // Selecting works here without a hover first, since the earlier hover was canceled.
    EXPECT_TRUE(grab->BeginSelect(hand));
    // Deactivating the whole object must end the selection just as disabling the component did.
    wrapper.SetActive(false);
    EXPECT_FALSE(grab->IsSelected());
}

TEST_F(InteractionStateTest, KnobValueIsClampedTurnsItsHandleAndReportsChanges) {
    SceneObject& model = world.CreateObject("Model", &wrapper);
    knob->handle = &model;
    std::vector<float> reported;
    // Listeners get the clamped value: setting -1 reports 0.
    knob->onValueChange.AddListener([&](float value) { reported.push_back(value); });
    struct Case {
        float set;
        float value;
        float angle;
    };
    // The handle turns linearly from -90 to 90 degrees about the Y axis as the value goes from 0
    // to 1, so 0.75 gives -90 + 0.75 * 180 = 45.
    for (const Case& entry :
         {Case{1.0f, 1.0f, 90.0f}, Case{2.0f, 1.0f, 90.0f}, Case{-1.0f, 0.0f, -90.0f},
          Case{0.5f, 0.5f, 0.0f}, Case{0.75f, 0.75f, 45.0f}}) {
        SCOPED_TRACE(entry.set);
        knob->SetValue(entry.set);
        EXPECT_FLOAT_EQ(knob->Value(), entry.value);
        const glm::quat expected = glm::angleAxis(glm::radians(entry.angle), glm::vec3(0, 1, 0));
        // The dot product of two unit quaternions is 1 when they are equal, which allows one
        // tolerance for all four components.
        EXPECT_NEAR(glm::dot(model.transform.localRotation, expected), 1.0f, 1e-6);
    }
    // 2.0 clamps to the 1.0 already there: no change, no event.
    EXPECT_EQ(reported, (std::vector<float>{1.0f, 0.0f, 0.5f, 0.75f}));
}

TEST_F(InteractionStateTest, SceneDumpShowsTheInteractionState) {
    grab->BeginSelect(hand);
    knob->SetValue(0.25f);
    outline->SetEnabled(false);
    const nlohmann::json dump = engine::DumpObject(wrapper);
    const auto& components = dump["components"];
    // A type that is absent from the dump gives a null value, and looking up a key in it gives
    // null again, so the equality checks below fail instead of matching by chance.
    auto find = [&](const char* type) {
        for (const auto& component : components) {
            if (component["type"] == type) return component;
        }
        return nlohmann::json{};
    };
    EXPECT_EQ(find("XRGrabInteractable")["selected"], true);
    EXPECT_EQ(find("XRGrabInteractable")["interactorsSelecting"], 1);
    EXPECT_FLOAT_EQ(find("XRKnob")["value"].get<float>(), 0.25f);
    EXPECT_EQ(find("MeshOutline")["shown"], false);
    EXPECT_EQ(find("XRGeneralGrabTransformer")["allowOneHandedScaling"], true);
}

}  // namespace
}  // namespace engine::xr
