#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>
#include <vector>

// The on-screen keyboard of the domain screen: types into the domain field, completes it from
// the domain cache, offers the saved domains as buttons and, on Enter, asks the sign-in for a
// device code. Its keys are buttons of the scene bound to these operations.
class ORVELKeyboard : public engine::Component {
public:
    // The six platform services besides the studio, devices and hub whose labels Enter drops
    // from the front of a typed domain. Their labels come from the settings like the others.
    static const std::vector<std::string>& ServiceNames();

    bool keyboardOpen = false;
    engine::Handle<engine::ui::InputField> inputField;
    // Parent of the letter keys; each key carries a text label.
    engine::Handle<engine::SceneObject> keyboardCharacters;
    // Template of one saved-domain button (inactive); copies go under its parent. The copy is
    // made by the prefab of that name.
    engine::Handle<engine::SceneObject> savedURL;
    std::string savedURLPrefab;
    engine::Handle<engine::ui::Image> shiftImage;
    std::shared_ptr<engine::ui::Sprite> shiftIcon;
    std::shared_ptr<engine::ui::Sprite> capsIcon;
    engine::ui::Color shiftColorOff = engine::ui::Color::White();
    engine::ui::Color shiftColorOn{0.0f, 187.0f / 255.0f, 201.0f / 255.0f, 1.0f};
    std::vector<engine::Handle<engine::SceneObject>> urlButtons;
    std::string shiftState = "Lower";

    // Types the text of the pressed key's label at the caret, replacing a selection.
    void TypeCharacter(engine::Handle<engine::ui::Text> character);
    // Completes the field to the first cached domain it starts.
    void Autofill(int previousCaretPosition);
    void DeleteCharacter();
    // Lower -> Shift -> Caps -> Lower.
    void ShiftPress();
    // Closes the keyboard and signs in to the typed domain (less a leading service label).
    void EnterPress();
    // Rebuilds the saved-domain buttons from the domain cache.
    void URLList();

    // The domain Enter signs in to for a typed text: lower-cased (ASCII), without a leading
    // service label.
    static std::string DomainOf(const std::string& typed);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void SetLabelsCase(bool upper);
};
