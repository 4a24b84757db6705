/*
 * Edits the domain field through caret and selection positions and hands the finished text to
 * ORVELSyncDevice. Each typed key goes through Autofill, which leaves the completed part selected
 * so that the next key replaces it. The key labels are both what is shown and what is typed, so
 * the shift state works by rewriting them. EnterPress is the common way out, for the Enter key and
 * for the saved-domain buttons built by URLList. Completions and buttons both read the urlCache of
 * the sync device and are left out when there is none.
 */
#include "src/signin/authentication/ORVELKeyboard.h"

#include "src/signin/authentication/ORVELSyncDevice.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8Text.h"

#include <algorithm>

const std::vector<std::string>& ORVELKeyboard::ServiceNames() {
    static const std::vector<std::string> names = {"api", "app", "auth", "admin", "media", "www"};
    return names;
}

void ORVELKeyboard::OnEnable() {
    keyboardOpen = true;
}

void ORVELKeyboard::Update() {
    // Keep the caret and focus in the field while keys (buttons) are pressed.
    if (keyboardOpen && inputField) {
        inputField->Select();
        inputField->ActivateInputField();
    }
}

void ORVELKeyboard::TypeCharacter(engine::Handle<engine::ui::Text> character) {
    if (!inputField || !character) return;
    // With a selection, DeleteCharacter removes just that selection and puts the caret at its
    // start, which is where the new text then goes.
    if (inputField->HasSelection()) DeleteCharacter();
    int caret = inputField->CaretPosition();
    inputField->SetText(engine::ui::Utf8Text::Insert(inputField->Text(), caret, character->text));
    Autofill(caret);
    // Shift holds for one character. Setting the state to Caps first makes ShiftPress take its
    // Caps branch, which lowers the labels and restores the icon; from Shift it would lock
    // capitals instead. It runs after the insert because the label's text is what gets typed.
    if (shiftState == "Shift") {
        shiftState = "Caps";
        ShiftPress();
    }
}

void ORVELKeyboard::Autofill(int previousCaretPosition) {
    if (!inputField) return;
    const std::string typed = inputField->Text();
    ORVELSyncDevice* sync = ORVELSyncDevice::instance.Get();
    if (sync) {
        for (const auto& entry : sync->urlCache.Entries()) {
            // The whole field text is compared, case included, and the first matching entry in
            // cache order wins.
            if (!entry.key.starts_with(typed)) continue;
            inputField->SetText(entry.key);
            // With "example.com" cached, typing "x" after "e" passes a previous caret of 1: the
            // field becomes "example.com" with 2 to 11 selected. Typing "a" next removes that
            // selection and gives "exa", which is completed again.
            inputField->SetSelectionAnchorPosition(previousCaretPosition + 1);
            inputField->SetSelectionFocusPosition(engine::ui::Utf8Text::Length(entry.key));
            return;
        }
    }
    inputField->SetCaretPosition(previousCaretPosition + 1);
}

void ORVELKeyboard::DeleteCharacter() {
    if (!inputField || inputField->Text().empty()) return;
    const std::string text = inputField->Text();
    if (inputField->HasSelection()) {
        int anchor = inputField->SelectionAnchorPosition();
        int focus = inputField->SelectionFocusPosition();
        // The focus can lie before the anchor, so the smaller of the two is the start. After a
        // completion this removes only the suggested part and keeps what was typed.
        int start = std::min(anchor, focus);
        inputField->SetText(
            engine::ui::Utf8Text::Erase(text, start, std::max(anchor, focus) - start));
        inputField->SetCaretPosition(start);
        return;
    }
    int caret = inputField->CaretPosition();
    if (caret <= 0) return;
    inputField->SetText(engine::ui::Utf8Text::Erase(text, caret - 1, 1));
    // Inside the text the caret follows the removed character; at the end it stays at the end.
    inputField->SetCaretPosition(caret - 1);
}

void ORVELKeyboard::SetLabelsCase(bool upper) {
    if (!keyboardCharacters) return;
    // Inactive keys are included, so keys hidden at the moment have the right case when they
    // appear. Digits and non-ASCII letters do not change.
    for (auto* label : keyboardCharacters->GetComponentsInChildren<engine::ui::Text>(
             engine::IncludeInactive::Yes)) {
        label->text = upper ? engine::ToUpperAscii(label->text) : engine::ToLowerAscii(label->text);
    }
}

void ORVELKeyboard::ShiftPress() {
    if (shiftState == "Lower") {
        if (shiftImage) shiftImage->color = shiftColorOn;
        SetLabelsCase(true);
        shiftState = "Shift";
    } else if (shiftState == "Shift") {
        if (shiftImage) shiftImage->sprite = capsIcon;
        shiftState = "Caps";
    } else if (shiftState == "Caps") {
        if (shiftImage) {
            shiftImage->color = shiftColorOff;
            shiftImage->sprite = shiftIcon;
        }
        SetLabelsCase(false);
        shiftState = "Lower";
    }
}

// The first part is compared with the service labels from the settings. If "hub" is one of them,
// "Hub.Example.com" gives "example.com", a lone "hub" gives an empty string, and "example.com"
// stays whole because "example" is no label.
std::string ORVELKeyboard::DomainOf(const std::string& typed) {
    std::string lowered = engine::ToLowerAscii(typed);
    auto dot = lowered.find('.');
    std::string first = lowered.substr(0, dot);
    auto settings = engine::platform::Settings::Current();
    std::vector<std::string> labels = {settings->ServiceLabel("studio"),
                                       settings->ServiceLabel("devices"),
                                       settings->ServiceLabel("hub")};
    for (const auto& name : ServiceNames()) labels.push_back(settings->ServiceLabel(name));
    bool isService = std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
        return engine::ToLowerAscii(label) == first;
    });
    if (!isService) return lowered;
    return dot == std::string::npos ? std::string{} : lowered.substr(dot + 1);
}

void ORVELKeyboard::EnterPress() {
    // Cleared first, since Update would otherwise select and activate the field again.
    keyboardOpen = false;
    if (auto system = engine::ui::EventSystem::Current()) system->SetSelectedGameObject(nullptr);
    if (inputField) inputField->DeactivateInputField();
    Owner().SetActive(false);
    ORVELSyncDevice* sync = ORVELSyncDevice::instance.Get();
    if (!inputField || inputField->Text().empty()) {
        if (sync) sync->SetOutlineColor("Default");
        return;
    }
    // The request runs as a routine of the sync device, so it goes on although this keyboard's
    // object has just been deactivated.
    if (sync) sync->StartSync(DomainOf(inputField->Text()));
}

void ORVELKeyboard::URLList() {
    // Old buttons go first, so a repeated call does not list a domain twice; handles to buttons
    // already destroyed are skipped.
    for (auto& button : urlButtons) {
        if (button) GetWorld().Destroy(*button);
    }
    urlButtons.clear();
    ORVELSyncDevice* sync = ORVELSyncDevice::instance.Get();
    if (!sync || !savedURL || savedURLPrefab.empty()) return;
    const std::string devicesLabel =
        engine::ToLowerAscii(engine::platform::Settings::Current()->ServiceLabel("devices"));
    // The click comes later, when the keyboard may be gone or the cache changed, so the listener
    // holds a handle it can test and its own copy of the key.
    engine::Handle<ORVELKeyboard> self = this;
    for (const auto& entry : sync->urlCache.Entries()) {
        // Devices addresses are not domains to sign in to: every key that contains the devices
        // label is left out, also a domain whose name merely contains it.
        if (engine::ToLowerAscii(entry.key).find(devicesLabel) != std::string::npos) continue;
        engine::SceneObject* copy =
            engine::Prefabs::Instantiate(GetWorld(), savedURLPrefab, savedURL->Parent());
        if (!copy) continue;
        copy->name = entry.key;
        if (auto* label =
                copy->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes)) {
            label->text = entry.key;
        }
        if (auto* button = copy->GetComponent<engine::ui::Button>()) {
            std::string key = entry.key;
            button->onClick.AddListener([self, key] {
                if (!self) return;
                if (self->inputField) self->inputField->SetText(key);
                self->EnterPress();
            });
        }
        urlButtons.push_back(copy);
        // The copy is shown only after its label and listener are in place.
        copy->SetActive(true);
    }
}
