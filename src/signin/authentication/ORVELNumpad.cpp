/*
 * Connects each button found under its object to NumpadPress, which edits the PIN field and then
 * brings the caret and the confirm button in line with the new text.
 */
#include "src/signin/authentication/ORVELNumpad.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8Text.h"

void ORVELNumpad::Start() {
    if (confirmButton) confirmButton->interactable = false;
    // A listener can be called after this component is gone, so it tests a handle and keeps its
    // own copy of the key value.
    engine::Handle<ORVELNumpad> self = this;
    for (auto* button :
         Owner().GetComponentsInChildren<engine::ui::Button>(engine::IncludeInactive::Yes)) {
        numButtons.push_back(button);
        auto* label =
            button->Owner().GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
        std::string keyValue = label ? label->text : button->Owner().name;
        button->onClick.AddListener([self, keyValue] {
            if (self) self->NumpadPress(keyValue);
        });
    }
}

void ORVELNumpad::NumpadPress(const std::string& keyValue) {
    if (!input) return;
    const std::string& text = input->Text();
    int length = engine::ui::Utf8Text::Length(text);
    if (keyValue == "C") {
        input->SetText("");
    } else if (keyValue == "DeleteButton") {
        if (length > 0) input->SetText(engine::ui::Utf8Text::Erase(text, length - 1, 1));
    } else if (length <= PIN_LENGTH - 1) {
        // With 3 characters in the field a digit makes 4 and enables confirm; with 4 the key is
        // ignored.
        input->SetText(text + keyValue);
    }
    input->SetCaretPosition(engine::ui::Utf8Text::Length(input->Text()));
    if (confirmButton)
        confirmButton->interactable = engine::ui::Utf8Text::Length(input->Text()) == PIN_LENGTH;
}
