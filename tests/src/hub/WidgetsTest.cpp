// The hub's scene widgets on a manual clock, each in a small world of its own.

#include "src/hub/widgets/UI_ActiveToggleCounter.h"
#include "src/hub/widgets/UI_CourseLevel.h"
#include "src/hub/widgets/UI_CourseLevelSelect.h"
#include "src/hub/widgets/UI_Devices.h"
#include "src/hub/widgets/UI_ExpandDown.h"
#include "src/hub/widgets/UI_ModuleList.h"
#include "src/hub/widgets/UI_SelectedStyleSwap.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

namespace {

using engine::SceneObject;
using engine::ui::Color;

// Each test runs on a fresh fixture, so it starts with an empty world and a clock of its own. The
// tests build the smallest object tree a widget needs, fill in its public fields by hand, and call
// world.Step where the widget has to live through a frame before it is checked.
class WidgetsTest : public ::testing::Test {
protected:
    // Size and position are fixed because the tests that use this helper look at state, text and
    // colours rather than at where an object lies. Leaving out the parent passes null on to
    // MakeRect.
    SceneObject& Rect(const char* name, SceneObject* parent = nullptr) {
        return engine::ui::MakeRect(world, name, parent, {100.0f, 100.0f}, {0.0f, 0.0f});
    }
    // The text starts out empty, so whatever a test later reads from it was written by the widget.
    engine::ui::Text& TextAt(const char* name, SceneObject* parent) {
        return engine::ui::MakeText(world, name, parent, "", {100.0f, 40.0f}, {0.0f, 0.0f});
    }

    // Must stay declared before the world: the world is built from a reference to the clock, and
    // members are destroyed in reverse order, so the clock outlives it.
    engine::ManualClock clock;
    engine::World world{clock};
};

// A toggle counts only when it is both on and shown. Three of the five are switched on and one of
// those is then hidden, which leaves two.
TEST_F(WidgetsTest, TheCounterCountsTheShownTogglesThatAreOn) {
    SceneObject& root = Rect("Toggles");
    auto& counter = root.AddComponent<UI_ActiveToggleCounter>();
    counter.toggles = &root;
    // The label hangs under the same root as the toggles, so the count also has to pass over a
    // child that carries no Toggle.
    counter.counterLabel = &TextAt("Label", &root);
    std::vector<engine::ui::Toggle*> toggles;
    // All five share one name, so the test keeps their pointers to tell them apart.
    for (int index = 0; index < 5; ++index)
        toggles.push_back(&Rect("Toggle", &root).AddComponent<engine::ui::Toggle>());
    world.Step(0.02);

    // With nothing switched on the label still reads a full "(0 Selected)" instead of staying
    // blank.
    counter.CountActiveToggles();
    EXPECT_EQ(counter.counterLabel->text, "(0 Selected)");
    toggles[1]->SetIsOn(true);
    toggles[3]->SetIsOn(true);
    toggles[4]->SetIsOn(true);
    toggles[4]->Owner().SetActive(false);  // on, but not shown
    counter.CountActiveToggles();
    EXPECT_EQ(counter.counterLabel->text, "(2 Selected)");
    EXPECT_EQ(counter.activeCounter, 2);
}

// Two flips bring the section back to where it began: the first closes the open content, the
// second opens it again. Between them the optional label is added, so both the case without it and
// the case with it are run.
TEST_F(WidgetsTest, TheSectionFlipsItsContentLabelAndArrow) {
    auto up = std::make_shared<engine::ui::Sprite>("Up", nullptr);
    auto down = std::make_shared<engine::ui::Sprite>("Down", nullptr);
    SceneObject& root = Rect("Section");
    auto& expand = root.AddComponent<UI_ExpandDown>();
    expand.expandButton = &Rect("Button", &root);
    // The widget is given the button but not this image, so it has to reach the icon through the
    // button's children.
    auto& icon = Rect("Icon", expand.expandButton.Get()).AddComponent<engine::ui::Image>();
    icon.sprite = up;
    expand.expandArrowUp = up;
    expand.expandArrowDown = down;
    expand.content = &Rect("Content", &root);
    expand.ToggleExpanding();  // without a collapsed label
    // Objects start out active, so the first flip is a closing one and swaps the up arrow for the
    // down arrow.
    EXPECT_FALSE(expand.content->ActiveSelf());
    EXPECT_EQ(icon.sprite, down);
    expand.collapsedLabel = &Rect("Collapsed", &root);
    // Hidden beforehand so that the next flip has to switch it on. The label is expected to be
    // visible while the content is open.
    expand.collapsedLabel->SetActive(false);
    expand.ToggleExpanding();
    EXPECT_TRUE(expand.content->ActiveSelf());
    EXPECT_TRUE(expand.collapsedLabel->ActiveSelf());
    EXPECT_EQ(icon.sprite, up);
}

// An arrow is usable only if there is a level on its side: left needs an index above 0, right an
// index below the number of levels minus one. With three levels and index 2 open, left works and
// right does not; with a single level neither does.
TEST_F(WidgetsTest, TheCoursePickerShowsOneLevelAndKeepsItsArrowsInRange) {
    struct Case {
        int levels;
        int open;  // index of the level opened after the first frame
        bool left, right;
    };
    // The cases cover the last, the first and a middle level, then a picker whose only level is
    // both first and last.
    for (const Case& item : std::vector<Case>{
             {3, 2, true, false}, {3, 0, false, true}, {3, 1, true, true}, {1, 0, false, false}}) {
        SCOPED_TRACE(std::to_string(item.levels) + " levels, open " + std::to_string(item.open));
        // Each case gets its own world, so no picker or level of the case before is still around.
        // The worlds share the fixture's clock.
        engine::World local{clock};
        SceneObject& root = engine::ui::MakeRect(local, "Course", nullptr, {1, 1}, {0, 0});
        auto& picker = root.AddComponent<UI_CourseLevelSelect>();
        // The picker is handed only this display object and the list of levels. It has to find the
        // number text and both arrows in the tree below, so the names and nesting used here are
        // part of what the test sets up.
        SceneObject& display = engine::ui::MakeRect(local, "Display", &root, {1, 1}, {0, 0});
        SceneObject& select = engine::ui::MakeRect(local, "LevelSelect", &display, {1, 1}, {0, 0});
        SceneObject& level = engine::ui::MakeRect(local, "Level", &select, {1, 1}, {0, 0});
        auto& number = engine::ui::MakeText(local, "LevelNumber", &level, "", {1, 1}, {0, 0});
        auto& left = engine::ui::MakeButton(local, "LeftArrowButton", &select, "<", {1, 1}, {0, 0});
        auto& right =
            engine::ui::MakeButton(local, "RightArrowButton", &select, ">", {1, 1}, {0, 0});
        picker.displayLevel = &display;
        std::vector<SceneObject*> modules;
        for (int index = 0; index < item.levels; ++index) {
            SceneObject& entry = engine::ui::MakeRect(local, "Level", &root, {1, 1}, {0, 0});
            auto& course = entry.AddComponent<UI_CourseLevel>();
            // Labels count from one while indexes count from zero: the entry at index 2 reads
            // "Level 3".
            course.levelNumber = "Level " + std::to_string(index + 1);
            course.levelModules = &engine::ui::MakeRect(local, "Modules", &entry, {1, 1}, {0, 0});
            modules.push_back(course.levelModules.Get());
            picker.menuLevels.push_back(&entry);
        }
        local.Step(0.02);
        EXPECT_EQ(number.text, "Level 1");  // the first frame opens the first level
        // The level is passed as an object, and the picker works out its index from its place in
        // menuLevels.
        picker.OpenModule(*picker.menuLevels[item.open]);
        EXPECT_EQ(picker.currentLevel, item.open);
        EXPECT_EQ(number.text, "Level " + std::to_string(item.open + 1));
        // Exactly one module list may be showing. They were all created active, so the picker has
        // to hide the others.
        for (int index = 0; index < item.levels; ++index)
            EXPECT_EQ(modules[index]->ActiveSelf(), index == item.open) << index;
        EXPECT_EQ(left.interactable, item.left);
        EXPECT_EQ(right.interactable, item.right);

        // Past either end, and an object that is no level of the picker, change nothing.
        (item.right ? picker.PreviousLevel() : picker.NextLevel());
        // Only cases on the last level called NextLevel, and there the index must stay. In the
        // case {3, 1} PreviousLevel really does go back one level, so no unchanged index is
        // expected.
        if (!item.right) EXPECT_EQ(picker.currentLevel, item.open);
        // Taken after the arrow call, which may have moved the picker.
        int before = picker.currentLevel;
        picker.OpenModule(display);
        EXPECT_EQ(picker.currentLevel, before);
    }
}

// Neither levels nor a display object are set, so the first frame and both arrows must get by with
// an empty list. The index keeps its starting value of 0 although no level has that index.
TEST_F(WidgetsTest, TheCoursePickerWithoutLevelsChangesNothing) {
    SceneObject& root = Rect("Course");
    auto& picker = root.AddComponent<UI_CourseLevelSelect>();
    world.Step(0.02);
    picker.NextLevel();
    picker.PreviousLevel();
    EXPECT_EQ(picker.currentLevel, 0);
}

// The list adjusts the line during a frame, without being called: each change below is followed by
// one Step. Only the y part of the lower offset is rewritten, to 200 once a module is listed and
// to 315 once a sub-module follows it.
TEST_F(WidgetsTest, TheLinkLineReachesFurtherUnderASubModule) {
    SceneObject& root = Rect("Modules");
    auto& list = root.AddComponent<UI_ModuleList>();
    // Created outside the list's object, so in the first frame the list has no children at all.
    SceneObject& line = Rect("LinkLine");
    auto* rect = line.GetComponent<engine::ui::RectTransform>();
    // The 12 is there to show that x is left alone, and the 40 to show that an empty list leaves y
    // alone too.
    rect->SetOffsetMin({12.0f, 40.0f});
    list.linkLine = &line;
    world.Step(0.02);
    EXPECT_EQ(rect->OffsetMin().y, 40.0f);  // no entries yet
    SceneObject& module = Rect("Module", &root);
    module.tag = "Course_Module";
    world.Step(0.02);
    EXPECT_EQ(rect->OffsetMin(), glm::vec2(12.0f, 200.0f));
    Rect("SubModule", &root).tag = "Course_SubModule";
    world.Step(0.02);
    EXPECT_EQ(rect->OffsetMin(), glm::vec2(12.0f, 315.0f));
}

// Platform names are matched without regard to case, and names from several calls are merged: {A,
// B} followed by {B, C} gives "A, B, C", with B listed once.
TEST_F(WidgetsTest, TheDevicesListJoinsEachPlatformsNamesOnce) {
    SceneObject& root = Rect("Devices");
    auto& devices = root.AddComponent<UI_Devices>();
    SceneObject& quest = Rect("Platform_Quest", &root);
    auto& questNames = TextAt("PlatformName", &quest);
    SceneObject& pico = Rect("Platform_Pico", &root);
    devices.platforms = {&quest, &pico};
    world.Step(0.02);
    devices.ResetDevices();
    // The object was created active, so it was the reset that hid it.
    EXPECT_FALSE(quest.ActiveSelf());
    devices.EnablePlatform("QUEST", {"A", "B"});
    devices.EnablePlatform("quest", {"B", "C"});
    devices.EnablePlatform("Vision", {"D"});  // matches no platform
    EXPECT_TRUE(quest.ActiveSelf());
    EXPECT_FALSE(pico.ActiveSelf());
    EXPECT_EQ(questNames.text, "A, B, C");
    // Both spellings share one entry, and the platform that matched nothing added none.
    ASSERT_EQ(devices.devicesToPlatform.size(), 1u);
}

// The selected look is made by copying a toggle's selectedColor into its normalColor, which is why
// the checks read normalColor. The icon's colours come from the swap component instead.
TEST_F(WidgetsTest, TheStyleSwapGivesTheChosenToggleItsSelectedLook) {
    const Color selected = Color::FromBytes(0, 187, 201);
    const Color normal = Color::FromBytes(40, 40, 40);
    SceneObject& root = Rect("Tabs");
    auto& swap = root.AddComponent<UI_SelectedStyleSwap>();
    // The two icon colours differ from each other and from both toggle colours, so taking the
    // wrong one would show in the checks.
    swap.iconNormalColor = Color::FromBytes(90, 90, 90);
    swap.iconSelectedColor = Color::FromBytes(255, 255, 255);
    swap.toggleNormalColor = normal;
    // Builds a toggle with both of its colours and a child named "Icon", the name by which the
    // icon helper below finds it again. The explicit return type keeps this a reference to the
    // component in the world instead of a copy.
    auto tab = [&](const char* name) -> engine::ui::Toggle& {
        SceneObject& object = Rect(name, &root);
        auto& toggle = object.AddComponent<engine::ui::Toggle>();
        toggle.colors.normalColor = normal;
        toggle.colors.selectedColor = selected;
        Rect("Icon", &object).AddComponent<engine::ui::Image>();
        return toggle;
    };
    auto icon = [](engine::ui::Toggle& toggle) {
        return toggle.Owner().FindChild("Icon")->GetComponent<engine::ui::Image>()->color;
    };
    engine::ui::Toggle& first = tab("First");
    engine::ui::Toggle& second = tab("Second");
    world.Step(0.02);

    // Alone: the toggle's own state decides.
    first.SetIsOn(true);
    swap.SetSelectedState(first.Owner());
    EXPECT_EQ(first.colors.normalColor, selected);
    EXPECT_EQ(icon(first), swap.iconSelectedColor);
    // By now the toggle's own normalColor holds the selected colour, so the way back has to come
    // from elsewhere; toggleNormalColor on the swap component carries it.
    first.SetIsOn(false);
    swap.SetSelectedState(first.Owner());
    EXPECT_EQ(first.colors.normalColor, normal);
    EXPECT_EQ(icon(first), swap.iconNormalColor);

    // In a group: the toggles that are on take their selected look, the others the chosen
    // toggle's colours as they were.
    auto& group = root.AddComponent<engine::ui::ToggleGroup>();
    swap.toggleGroup = &group;
    // The first toggle is still off from the step above, so the group has one toggle to mark and
    // one to leave plain.
    second.SetIsOn(true);
    swap.SetSelectedState(second.Owner());
    EXPECT_EQ(second.colors.normalColor, selected);
    EXPECT_EQ(icon(second), swap.iconSelectedColor);
    EXPECT_EQ(first.colors.normalColor, normal);
    EXPECT_EQ(icon(first), swap.iconNormalColor);
    // Chosen again while it already looks selected: a group that keeps one on changes nothing.
    second.SetGroup(&group);
    swap.SetSelectedState(second.Owner());
    EXPECT_EQ(second.colors.normalColor, selected);
    // Once the group lets its toggles be switched off, the same call on a toggle that already
    // looks selected takes that look away again.
    group.allowSwitchOff = true;
    swap.SetSelectedState(second.Owner());
    EXPECT_EQ(second.colors.normalColor, normal);
}

}  // namespace
