#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string>
#include <vector>

// The PIN pad: its buttons type the four digits into the PIN field; the confirm button is
// interactable exactly while the field holds four. The keys wire themselves on the first frame:
// a key's value is its label's text, else its object's name ("C" clears, "DeleteButton"
// removes the last digit).
class ORVELNumpad : public engine::Component {
public:
    static constexpr int PIN_LENGTH = 4;

    engine::Handle<engine::ui::InputField> input;
    std::vector<engine::Handle<engine::ui::Button>> numButtons;
    engine::Handle<engine::ui::Button> confirmButton;

    void NumpadPress(const std::string& keyValue);

protected:
    void Start() override;
};
