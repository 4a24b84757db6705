/*
 * Holds and edits the text of a single-line field. Whole values pass through Sanitize and typed
 * characters through Accepts, and both end in the same character rules. Edits then go to Changed,
 * which fixes the selection, refreshes the label and tells listeners. Positions count characters
 * and are turned into byte offsets just before the string is cut or extended. Selecting, clicking
 * or typing starts an edit; submitting, deselecting or disabling ends it.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace engine::ui {
namespace {

// A character is a slice of UTF-8 bytes, so the size test rules out multi-byte characters before a
// byte is compared.
bool IsDigit(std::string_view character) {
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

bool IsAsciiLetter(std::string_view character) {
    return character.size() == 1 && ((character[0] >= 'a' && character[0] <= 'z') ||
                                     (character[0] >= 'A' && character[0] <= 'Z'));
}

// Whether `character` may go in at `position` of `text` in a field of `type`.
bool AcceptsCharacter(InputContentType type, std::string_view text, std::string_view character,
                      int position) {
    // Refused for every content type, so SetText turns "a\nb" into "ab". TypeText handles line
    // breaks itself before it asks.
    if (character == "\n" || character == "\r" || character == "\t") return false;
    bool negative = !text.empty() && text.front() == '-';
    switch (type) {
        case InputContentType::Standard:
        case InputContentType::Password:
            return true;
        case InputContentType::Pin:
            return IsDigit(character);
        case InputContentType::Alphanumeric:
            return IsDigit(character) || IsAsciiLetter(character);
        case InputContentType::IntegerNumber:
        case InputContentType::DecimalNumber:
            // Nothing goes in front of a minus sign, and a minus sign only at the front.
            if (negative && position == 0) return false;
            if (IsDigit(character)) return true;
            if (character == "-") return position == 0 && !negative;
            if (character == "." && type == InputContentType::DecimalNumber) {
                // One decimal point per text. A lone "-" or "." is accepted on the way to a
                // number, so the text of a number field need not parse as one.
                return text.find('.') == std::string_view::npos;
            }
            return false;
    }
    return false;
}

const char* ContentTypeName(InputContentType type) {
    switch (type) {
        case InputContentType::Standard:
            return "Standard";
        case InputContentType::IntegerNumber:
            return "IntegerNumber";
        case InputContentType::DecimalNumber:
            return "DecimalNumber";
        case InputContentType::Alphanumeric:
            return "Alphanumeric";
        case InputContentType::Password:
            return "Password";
        case InputContentType::Pin:
            return "Pin";
    }
    return "Standard";
}

}  // namespace

int InputField::Length() const {
    return Utf8Text::Length(text);
}

int InputField::ClampPosition(int position) const {
    return std::clamp(position, 0, Length());
}

bool InputField::IsSecret() const {
    return contentType == InputContentType::Password || contentType == InputContentType::Pin;
}

bool InputField::Accepts(std::string_view character, int position) const {
    return AcceptsCharacter(contentType, text, character, position);
}

std::string InputField::Sanitize(std::string_view value) const {
    // Validate character by character, as if the value were typed into an empty field.
    std::string clean;
    int length = 0;
    for (std::string_view character : Utf8Text::Characters(value)) {
        // Counts accepted characters only: with a limit of 3, an alphanumeric field turns
        // "a-b-c-d" into "abc".
        if (characterLimit > 0 && length >= characterLimit) break;
        // Each character is judged against what was kept so far, at its end. In an integer field
        // "--5" becomes "-5" and "1-2" becomes "12".
        if (AcceptsCharacter(contentType, clean, character, length)) {
            clean += character;
            ++length;
        }
    }
    return clean;
}

void InputField::SetText(std::string_view value) {
    // The cleaned copy is made before the text is replaced, so `value` may be a view of the text
    // itself, as in SetContentType and SetCharacterLimit.
    std::string clean = Sanitize(value);
    if (clean == text) return;
    text = std::move(clean);
    Changed(Notify::Yes);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
    std::string clean = Sanitize(value);
    if (clean == text) return;
    text = std::move(clean);
    Changed(Notify::No);
}

void InputField::Changed(Notify notify) {
    // A shorter text may leave the positions past its end: going from "hello" to "hi" moves a
    // caret at 5 to 2. This comes before the event, so listeners read valid positions.
    selectionAnchor = ClampPosition(selectionAnchor);
    selectionFocus = ClampPosition(selectionFocus);
    UpdateLabel();
    if (notify == Notify::Yes) onValueChanged.Invoke(text);
}

std::string InputField::VisibleText() const {
    if (!IsSecret()) return text;
    // One mask character per character, not per byte: "é1" takes three bytes and shows two.
    return std::string(static_cast<std::size_t>(Length()), asteriskChar);
}

ui::Text* InputField::TextComponent() const {
    return textComponent.Get();
}

void InputField::SetTextComponent(ui::Text* component) {
    textComponent = component;
    UpdateLabel();
}

void InputField::SetContentType(InputContentType type) {
    contentType = type;
    // Applies the new rules to the current text. SetText returns early when nothing is cut, yet
    // the label may still have to switch between text and mask, hence the separate update after
    // it.
    SetText(text);
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    // A negative limit becomes 0, which means no limit.
    characterLimit = std::max(limit, 0);
    SetText(text);
}

void InputField::SetCaretPosition(int position) {
    selectionAnchor = selectionFocus = ClampPosition(position);
}

void InputField::SetSelectionAnchorPosition(int position) {
    selectionAnchor = ClampPosition(position);
}

void InputField::SetSelectionFocusPosition(int position) {
    selectionFocus = ClampPosition(position);
}

void InputField::SelectAll() {
    selectionAnchor = 0;
    selectionFocus = Length();
}

void InputField::ActivateInputField() {
    // Leaving early when already focused also keeps SelectAll from running again; otherwise the
    // next typed character would replace the whole text.
    if (focused || !IsActiveAndEnabled() || !IsInteractable()) return;
    focused = true;
    if (focusSelection == FocusSelection::SelectAll) SelectAll();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Cleared before the event, so a further call, even from a listener, finds the edit ended and
    // does not report it twice.
    focused = false;
    onEndEdit.Invoke(text);
}

// Leaves the call to Changed to its callers, so replacing a selection with a character is reported
// as one change.
bool InputField::DeleteSelection() {
    if (!HasSelection()) return false;
    // The anchor lies after the focus when the selection was made backwards.
    int start = std::min(selectionAnchor, selectionFocus);
    int end = std::max(selectionAnchor, selectionFocus);
    std::size_t from = Utf8Text::ByteOffset(text, start);
    text.erase(from, Utf8Text::ByteOffset(text, end) - from);
    selectionAnchor = selectionFocus = start;
    return true;
}

bool InputField::TypeText(std::string_view typed) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    if (!focused) {
        // Selecting may focus the field through OnSelect, but an object that is already selected
        // gets no new select event. The direct call covers that case and does nothing if the field
        // is focused by then.
        Select();
        ActivateInputField();
    }
    for (std::string_view character : Utf8Text::Characters(typed)) {
        if (character == "\n" || character == "\r") {
            Submit();
            // Whatever follows the line break is dropped: "12\n34" types 12 and submits.
            break;
        }
        if (character == "\b") {
            Backspace();
            continue;
        }
        // The selection goes first, since it makes room under the limit and the rules look at the
        // remaining text. With a limit of 4, typing 9 over the "23" in "1234" gives "194". A
        // refused character still removes the selection, which counts as a change.
        bool changed = DeleteSelection();
        bool fits = characterLimit == 0 || Length() < characterLimit;
        if (fits && Accepts(character, selectionFocus)) {
            text.insert(Utf8Text::ByteOffset(text, selectionFocus), character);
            selectionAnchor = selectionFocus = selectionFocus + 1;
            changed = true;
        }
        if (changed) Changed(Notify::Yes);
    }
    return true;
}

bool InputField::Backspace() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    if (!DeleteSelection()) {
        if (selectionFocus == 0) return false;
        std::size_t from = Utf8Text::ByteOffset(text, selectionFocus - 1);
        text.erase(from, Utf8Text::ByteOffset(text, selectionFocus) - from);
        selectionAnchor = selectionFocus = selectionFocus - 1;
    }
    Changed(Notify::Yes);
    return true;
}

bool InputField::Submit() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    // Submit is reported before the end of the edit. The latter is reported only if the field was
    // focused.
    onSubmit.Invoke(text);
    DeactivateInputField();
    return true;
}

void InputField::OnSelect(const EventData& data) {
    Selectable::OnSelect(data);
    ActivateInputField();
}

void InputField::OnDeselect(const EventData& data) {
    Selectable::OnDeselect(data);
    DeactivateInputField();
}

void InputField::OnPointerClick(const EventData&) {
    Select();
    ActivateInputField();
}

void InputField::OnSubmit(const EventData&) {
    Submit();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Works on a disabled field because ending an edit checks only the focus.
    DeactivateInputField();
}

void InputField::UpdateLabel() {
    if (ui::Text* label = textComponent.Get()) {
        // Typed text is shown as typed: angle brackets in it are not tags.
        label->richText = false;
        label->text = VisibleText();
    }
    // Both handles may be unset, and each is then skipped.
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text.empty());
}

void InputField::DescribeState(nlohmann::json& state) const {
    Selectable::DescribeState(state);
    state["contentType"] = ContentTypeName(contentType);
    state["visibleText"] = VisibleText();
    // A secret field has no such entry at all; only the mask above is written.
    if (!IsSecret()) state["text"] = text;
    state["caretPosition"] = selectionFocus;
    state["selectionAnchorPosition"] = selectionAnchor;
    state["selectionFocusPosition"] = selectionFocus;
    state["focused"] = focused;
    if (characterLimit > 0) state["characterLimit"] = characterLimit;
}

}  // namespace engine::ui
