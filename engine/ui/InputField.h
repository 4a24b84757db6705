#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Selectable.h"

#include <string>
#include <string_view>

namespace engine::ui {

// What an input field accepts and how it shows it. Password and Pin show one mask character per
// character typed; Pin accepts digits only.
enum class InputContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, Pin };

// What focusing the field does to the caret: keep it where it was, or select the whole text.
enum class FocusSelection { KeepCaret, SelectAll };

// A single-line text field. Positions (caret, selection anchor and focus) count characters
// (Unicode code points), not bytes. The caret is the selection focus; a selection is the range
// between anchor and focus. Focus and caret survive the field being selected again every frame,
// as an on-screen keyboard does to keep typing into it. A password or PIN field never shows nor
// dumps its real text: its text component and its scene state hold the masked text only.
class InputField : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;
    // Shown only while the text is empty.
    Handle<Graphic> placeholder;
    char asteriskChar = '*';
    FocusSelection focusSelection = FocusSelection::KeepCaret;

    const std::string& Text() const { return text; }
    // Applies the content type and the character limit, keeps caret and selection within the
    // text, updates the label and reports a change.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    // What the label shows: the text, or its mask for a password or PIN field.
    std::string VisibleText() const;

    ui::Text* TextComponent() const;
    void SetTextComponent(ui::Text* component);

    InputContentType ContentType() const { return contentType; }
    void SetContentType(InputContentType type);
    bool IsSecret() const;
    // 0: no limit. A lower limit cuts the current text.
    int CharacterLimit() const { return characterLimit; }
    void SetCharacterLimit(int limit);

    int CaretPosition() const { return selectionFocus; }
    // Moves the caret and collapses the selection there.
    void SetCaretPosition(int position);
    int SelectionAnchorPosition() const { return selectionAnchor; }
    void SetSelectionAnchorPosition(int position);
    int SelectionFocusPosition() const { return selectionFocus; }
    void SetSelectionFocusPosition(int position);
    bool HasSelection() const { return selectionAnchor != selectionFocus; }
    void SelectAll();

    bool IsFocused() const { return focused; }
    // Gives the field the keyboard focus; already focused, nothing changes.
    void ActivateInputField();
    // Takes the focus away and reports the end of the edit; caret and selection stay.
    void DeactivateInputField();

    // Types `typed` as a keyboard would: each character replaces the selection or goes in at the
    // caret, characters the content type refuses or beyond the limit are dropped, '\b' deletes
    // backwards and '\n' submits (and ends the typing). Focuses the field first. False, and
    // nothing typed, when the field is not interactable or not active and enabled.
    bool TypeText(std::string_view typed);
    // Deletes the selection, else the character before the caret; false when nothing changed.
    bool Backspace();
    // Reports the text as submitted, then ends the edit.
    bool Submit();

    void OnSelect(const EventData& data) override;
    void OnDeselect(const EventData& data) override;
    void OnPointerClick(const EventData& data) override;
    void OnSubmit(const EventData& data) override;
    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override { UpdateLabel(); }
    // Builders wire the label and placeholder after Awake; show them from the first frame.
    void Start() override { UpdateLabel(); }
    void OnDisable() override;

private:
    int Length() const;
    int ClampPosition(int position) const;
    std::string Sanitize(std::string_view value) const;
    bool Accepts(std::string_view character, int position) const;
    // Removes the selected range; true when there was one.
    bool DeleteSelection();
    void Changed(Notify notify);
    void UpdateLabel();

    std::string text;
    Handle<ui::Text> textComponent;
    InputContentType contentType = InputContentType::Standard;
    int characterLimit = 0;
    int selectionAnchor = 0;
    int selectionFocus = 0;
    bool focused = false;
};

}  // namespace engine::ui
