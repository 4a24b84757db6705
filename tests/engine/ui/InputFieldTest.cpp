/*
 * Types into a text field and checks the text, caret, selection, focus and notifications that
 * follow. The fixture wires a field to a label and an event system, and its listeners count value
 * changes and collect the texts of ended edits. Typed input passes through the content type and
 * the character limit one character at a time, then reaches the label, masked for secret types.
 * Focus follows the event system's selection, so selecting another object ends an edit.
 */
#include "engine/core/SceneDump.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui {
namespace {

class InputFieldTest : public ::testing::Test {
protected:
    // Before the world: tearing the world down ends the edit, which reports here.
    int changes = 0;
    std::vector<std::string> endEdits;
    ManualClock clock;
    World world{clock};
    // Each reference here is initialised in declaration order, and the later objects use the
    // earlier ones as parents.
    EventSystem& events = world.CreateObject("EventSystem").AddComponent<EventSystem>();
    SceneObject& canvas = RectTransform::CreateObject(world, "Canvas");
    SceneObject& fieldObject = RectTransform::CreateObject(world, "Field", &canvas);
    InputField& field = fieldObject.AddComponent<InputField>();
    Text& label = RectTransform::CreateObject(world, "Text", &fieldObject).AddComponent<Text>();

    void SetUp() override {
        field.SetTextComponent(&label);
        field.onValueChanged.AddListener([this](const std::string&) { ++changes; });
        field.onEndEdit.AddListener([this](const std::string& text) { endEdits.push_back(text); });
    }
};

TEST_F(InputFieldTest, TypingEditsAtTheCaretAndReplacesTheSelection) {
    struct Case {
        const char* name;
        InputContentType type;
        // Zero means no limit.
        int limit;
        std::string text;
        // Anchor and focus count characters, and the focus may lie before the anchor; equal values
        // are a plain caret.
        int anchor;
        int focus;
        std::string typed;
        std::string expected;
        int caret;
        // Each accepted character notifies once, not each call. With limit 4 and "bc" selected in
        // "abcd", x replaces the selection to give "axd", y makes "axyd", and z no longer fits:
        // two notifications.
        int notifications;
    };
    const auto standard = InputContentType::Standard;
    const std::vector<Case> cases = {
        {"into empty", standard, 0, "", 0, 0, "abc", "abc", 3, 3},
        {"in the middle", standard, 0, "acd", 1, 1, "b", "abcd", 2, 1},
        {"over a completed tail", standard, 0, "example.com", 1, 11, "x", "ex", 2, 1},
        {"over a backward selection", standard, 0, "abcdef", 5, 2, "Z", "abZf", 3, 1},
        {"backspace at the start", standard, 0, "abc", 0, 0, "\b", "abc", 0, 0},
        {"backspace in the middle", standard, 0, "abc", 2, 2, "\b", "ac", 1, 1},
        {"backspace over a selection", standard, 0, "abc", 0, 3, "\b", "", 0, 1},
        {"up to the limit", standard, 4, "abc", 3, 3, "de", "abcd", 4, 1},
        {"selection freed below the limit", standard, 4, "abcd", 1, 3, "xyz", "axyd", 3, 2},
        {"pin takes digits only", InputContentType::Pin, 4, "12", 2, 2, "3a4", "1234", 4, 2},
        {"integer minus only in front", InputContentType::IntegerNumber, 0, "", 0, 0, "-12-3.",
         "-123", 4, 4},
        {"nothing before a minus", InputContentType::IntegerNumber, 0, "-5", 0, 0, "7", "-5", 0, 0},
        {"decimal takes one point", InputContentType::DecimalNumber, 0, "1", 1, 1, ".5.", "1.5", 3,
         2},
        {"alphanumeric", InputContentType::Alphanumeric, 0, "", 0, 0, "a-b c1", "abc1", 4, 4},
        {"characters, not bytes", standard, 0, "\xC3\xA9", 1, 1, "\xC3\xBC", "\xC3\xA9\xC3\xBC", 2,
         1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // One field serves all the cases, so each sets every input again. The selection comes
        // after the text, because a change of text can move it.
        field.SetContentType(item.type);
        field.SetCharacterLimit(item.limit);
        field.SetTextWithoutNotify(item.text);
        field.SetSelectionAnchorPosition(item.anchor);
        field.SetSelectionFocusPosition(item.focus);
        // Reset after the arrangement, so only the typing below is counted.
        changes = 0;

        // True means the field took the input, not that the text changed: a backspace at the start
        // returns true as well.
        EXPECT_TRUE(field.TypeText(item.typed));

        EXPECT_EQ(field.Text(), item.expected);
        EXPECT_EQ(field.CaretPosition(), item.caret);
        EXPECT_FALSE(field.HasSelection());
        EXPECT_EQ(changes, item.notifications);
        // No case selects the field first; typing itself gives it focus.
        EXPECT_TRUE(field.IsFocused());
    }
}

TEST_F(InputFieldTest, SetTextKeepsCaretAndSelectionInsideTheNewText) {
    field.SetText("example.com");
    field.SetSelectionAnchorPosition(3);
    field.SetSelectionFocusPosition(11);
    // The text now has three characters, so the focus falls from 11 to 3 while the anchor at 3
    // stays, and the selection collapses.
    field.SetText("exa");
    EXPECT_EQ(field.SelectionAnchorPosition(), 3);
    EXPECT_EQ(field.SelectionFocusPosition(), 3);
    field.SetCaretPosition(-4);
    EXPECT_EQ(field.CaretPosition(), 0);
    field.SetCaretPosition(99);
    EXPECT_EQ(field.CaretPosition(), 3);
}

TEST_F(InputFieldTest, SecretFieldsNeverShowOrDumpTheirText) {
    for (InputContentType type : {InputContentType::Password, InputContentType::Pin}) {
        // Cleared while the previous type is still set, so the second pass does not start from the
        // text the first one left.
        field.SetText("");
        field.SetContentType(type);
        field.TypeText("4711");
        field.SetText("80085");
        // The caret goes to the end, so the backspace removes the final 5.
        field.SetCaretPosition(5);
        field.Backspace();

        EXPECT_EQ(field.Text(), "8008");
        EXPECT_EQ(field.VisibleText(), "****");
        EXPECT_EQ(label.text, "****");
        // The search covers the whole dump, so a copy held by the label or any other dumped
        // component would be found too.
        std::string dump = engine::DumpScene(world).dump();
        EXPECT_EQ(dump.find("8008"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("4711"), std::string::npos) << dump;
        // Proves the field is in the dump at all; the two checks above would also pass on an empty
        // one.
        EXPECT_NE(dump.find("\"visibleText\":\"****\""), std::string::npos) << dump;
    }
    // Turning the mask off afterwards shows the text again, as the field's owner chose.
    field.SetContentType(InputContentType::Standard);
    EXPECT_EQ(label.text, "8008");
}

TEST_F(InputFieldTest, FocusAndCaretSurviveReselectionEachFrame) {
    Selectable& key = RectTransform::CreateObject(world, "Key", &canvas).AddComponent<Selectable>();
    field.SetText("domain");
    field.Select();
    ASSERT_TRUE(field.IsFocused());
    ASSERT_EQ(events.CurrentSelected().Get(), &fieldObject);
    field.SetSelectionAnchorPosition(2);
    field.SetSelectionFocusPosition(6);

    for (int frame = 0; frame < 3; ++frame) {
        // Selecting and activating a field that already has focus must change nothing. If it
        // restarted the edit, the selection 2..6 would be lost and an end would be reported on
        // each frame.
        field.Select();
        field.ActivateInputField();
        world.Step(0.1);
    }
    EXPECT_TRUE(field.IsFocused());
    EXPECT_EQ(field.SelectionAnchorPosition(), 2);
    EXPECT_EQ(field.SelectionFocusPosition(), 6);
    EXPECT_TRUE(endEdits.empty());

    // Selecting something else ends the edit once; selecting the field again keeps the caret.
    key.Select();
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(endEdits, std::vector<std::string>{"domain"});
    field.Select();
    EXPECT_TRUE(field.IsFocused());
    EXPECT_EQ(field.SelectionAnchorPosition(), 2);
    EXPECT_EQ(field.SelectionFocusPosition(), 6);

    // Clearing the selection ends the edit just as selecting the key did, which makes the second
    // report.
    events.SetSelectedGameObject(nullptr);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(endEdits.size(), 2u);
}

TEST_F(InputFieldTest, TypingNeedsAnInteractableActiveField) {
    field.interactable = false;
    EXPECT_FALSE(field.TypeText("a"));
    field.interactable = true;
    fieldObject.SetActive(false);
    EXPECT_FALSE(field.TypeText("a"));
    fieldObject.SetActive(true);
    // The call still returns true although only the part before the line break is kept.
    EXPECT_TRUE(field.TypeText("a\nb"));
    // The line break submitted the field and ended the typing.
    EXPECT_EQ(field.Text(), "a");
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(endEdits, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace engine::ui
