/*
 * Checks the clickable controls: buttons, grouped toggles, dropdowns and event triggers. Each test
 * builds its control under a shared canvas, acts on it in code as a pointer would, then compares
 * return values with what the listeners recorded. Whether a control reacts depends on its own
 * state and on its parents being active. Some effects come within the call, while others, such as
 * a group's first choice, need a world step.
 */
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

using ::testing::ElementsAre;

class SelectableTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    // The canvas needs its component before other members or tests use it, so a lambda called on
    // the spot does both steps. The written return type matters: without it the lambda would
    // return a SceneObject by value instead of a reference.
    SceneObject& canvas = [this]() -> SceneObject& {
        SceneObject& made = RectTransform::CreateObject(world, "Canvas_Hub");
        made.AddComponent<Canvas>();
        return made;
    }();

    // Without a parent the object goes directly under the canvas.
    SceneObject& Make(const std::string& name, SceneObject* parent = nullptr) {
        return RectTransform::CreateObject(world, name, parent ? parent : &canvas);
    }
};

TEST_F(SelectableTest, ButtonClickRunsOnlyWhenInteractableActiveAndEnabled) {
    struct Case {
        const char* name;
        std::function<void(Button&)> arrange;
        bool clicks;
    };
    const std::vector<Case> cases = {
        {"ready", [](Button&) {}, true},
        {"not interactable", [](Button& button) { button.interactable = false; }, false},
        {"component disabled", [](Button& button) { button.SetEnabled(false); }, false},
        {"object inactive", [](Button& button) { button.Owner().SetActive(false); }, false},
        {"parent inactive", [](Button& button) { button.Owner().Parent()->SetActive(false); },
         false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Each case gets its own panel, because the last one switches the panel itself off.
        SceneObject& panel = Make("Panel");
        Button& button = Make("Ok", &panel).AddComponent<Button>();
        int clicks = 0;
        button.onClick.AddListener([&] { ++clicks; });
        item.arrange(button);

        // The return value and the listener must agree, so a refused click can be told from one
        // that nobody listens to.
        EXPECT_EQ(button.Click(), item.clicks);
        EXPECT_EQ(clicks, item.clicks ? 1 : 0);
        world.Destroy(panel);
    }
}

TEST_F(SelectableTest, ToggleGroupKeepsOneToggleOn) {
    SceneObject& strip = Make("Sort");
    ToggleGroup& group = strip.AddComponent<ToggleGroup>();
    std::vector<std::string> reports;
    std::vector<Toggle*> toggles;
    for (const char* name : {"SortNewest", "SortAlphabeticalA-Z", "SortAlphabeticalZ-A"}) {
        Toggle& toggle = Make(name, &strip).AddComponent<Toggle>();
        toggle.SetGroup(&group);
        // Capturing the name copies only a pointer, which stays valid because it points to a
        // string literal. The reports are captured by reference and collect the events of all
        // three toggles in order.
        toggle.onValueChanged.AddListener([&reports, name](bool on) {
            reports.push_back(std::string(name) + (on ? " on" : " off"));
        });
        toggles.push_back(&toggle);
    }
    world.Step(0.1);  // the group starts with its first toggle on
    EXPECT_THAT(group.ActiveToggles(), ElementsAre(toggles[0]));
    // Drops whatever the group reported while choosing its first toggle.
    reports.clear();

    toggles[2]->Click();
    EXPECT_THAT(group.ActiveToggles(), ElementsAre(toggles[2]));
    // The old toggle reports off before the new one reports on.
    EXPECT_THAT(reports, ElementsAre("SortNewest off", "SortAlphabeticalZ-A on"));

    // Without switch-off, clicking the toggle that is on keeps it on and reports on again.
    reports.clear();
    toggles[2]->Click();
    EXPECT_TRUE(toggles[2]->IsOn());
    EXPECT_THAT(reports, ElementsAre("SortAlphabeticalZ-A on"));

    group.allowSwitchOff = true;
    toggles[2]->Click();
    EXPECT_FALSE(group.AnyTogglesOn());

    // A disabled toggle leaves the group until it is enabled again.
    toggles[0]->SetIsOn(true);
    toggles[1]->Owner().SetActive(false);
    // Set on outside the group, it leaves toggles[0] on for now. When its object is activated
    // again it joins while on, and the group switches toggles[0] off.
    toggles[1]->SetIsOn(true);
    EXPECT_TRUE(toggles[0]->IsOn());
    toggles[1]->Owner().SetActive(true);
    EXPECT_THAT(group.ActiveToggles(), ElementsAre(toggles[1]));
}

TEST_F(SelectableTest, DropdownListShowsOptionsAndChoosingARowClosesIt) {
    SceneObject& face = Make("VersionDropdown");
    Dropdown& dropdown = face.AddComponent<Dropdown>();
    dropdown.captionText = &Make("Label", &face).AddComponent<Text>();
    dropdown.captionImage = &Make("Icon", &face).AddComponent<Image>();
    auto certified = std::make_shared<Sprite>("UI_Version_Certified", nullptr);
    dropdown.SetOptions({{"1.0.0", certified}, {"1.1.0", nullptr}});
    std::vector<int> chosen;
    dropdown.onValueChanged.AddListener([&](int value) { chosen.push_back(value); });
    // Setting the options refreshes the caption from the current value, 0, without a click.
    EXPECT_EQ(dropdown.captionText->text, "1.0.0");
    EXPECT_EQ(dropdown.captionImage->sprite, certified);

    ASSERT_TRUE(dropdown.Click());
    SceneObject* content = world.Find("VersionDropdown/Dropdown List/Viewport/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->ChildCount(), 3u);  // the row template first, then one row per option
    EXPECT_FALSE(content->Child(0).ActiveSelf());
    // Because the template takes child 0, the row for value v is child v + 1; value 0 is selected,
    // so child 1 is on.
    EXPECT_TRUE(content->Child(1).GetComponent<Toggle>()->IsOn());
    EXPECT_EQ(content->Child(2).FindChild("Item Label")->GetComponent<Text>()->text, "1.1.0");
    // The open list also puts a blocker directly under the canvas, outside the dropdown.
    ASSERT_NE(world.Find("Canvas_Hub/Blocker"), nullptr);

    EXPECT_TRUE(content->Child(2).GetComponent<Toggle>()->Click());
    EXPECT_EQ(dropdown.Value(), 1);
    EXPECT_THAT(chosen, ElementsAre(1));
    EXPECT_EQ(dropdown.captionText->text, "1.1.0");
    // The second option has no sprite, so the image is disabled and does not keep showing the
    // first option's.
    EXPECT_FALSE(dropdown.captionImage->Enabled());
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(world.Find("Canvas_Hub/Blocker"), nullptr);
    // The blocker can no longer be found right after the choice, but the list is checked only
    // after two frames. The two children left are the label and the icon.
    world.Step(0.1);
    world.Step(0.1);
    EXPECT_EQ(face.ChildCount(), 2u);  // the list is gone, the face stays
}

TEST_F(SelectableTest, EventTriggerRunsEntriesOfItsTypeWhileActive) {
    SceneObject& badge = Make("Badge");
    EventTrigger& trigger = badge.AddComponent<EventTrigger>();
    std::vector<std::string> calls;
    trigger.AddListener(EventTriggerType::PointerEnter, [&] { calls.push_back("showTip"); });
    trigger.AddListener(EventTriggerType::PointerExit, [&] { calls.push_back("hideTip"); });

    EXPECT_TRUE(trigger.Invoke(EventTriggerType::PointerEnter));
    // True although no entry listens for clicks: the result tells that the trigger was active, not
    // that something ran.
    EXPECT_TRUE(trigger.Invoke(EventTriggerType::PointerClick));
    badge.SetActive(false);
    // While the badge is inactive the matching entry is not run either, so "hideTip" stays out of
    // the calls.
    EXPECT_FALSE(trigger.Invoke(EventTriggerType::PointerExit));
    EXPECT_THAT(calls, ElementsAre("showTip"));
}

}  // namespace
}  // namespace engine::ui
