#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>

// A panel's rotation constraints, as a rigid body holds them: position X 2, Y 4, Z 8; rotation
// X 16, Y 32, Z 64. A stand-in until physics exists; the panel templates carry one.
class PanelRigidbody : public engine::Component {
public:
    int constraints = 0;
};

// Button actions of panel templates: open, close or destroy panels through UIManager and lock
// the panel's rotation.
class UIElement : public engine::Component {
public:
    static constexpr int FREEZE_ROTATION_X = 16;
    static constexpr int FREEZE_ROTATION_X_AND_Z = 80;

    engine::Handle<PanelRigidbody> UIRigidbody;
    bool UITransformsLocked = true;
    engine::Handle<engine::ui::Image> lockIcon;
    std::shared_ptr<engine::ui::Sprite> lockedSprite;
    std::shared_ptr<engine::ui::Sprite> unlockedSprite;

    void LaunchUI(const std::string& UIName);
    void CreateAdditionalUI(const std::string& UIName);
    void CloseUI(engine::SceneObject* ui);
    void CloseUI(const std::string& UIName);
    void DestroyUI(engine::SceneObject* ui);
    // Frees a locked panel, or locks rotation about X and Z and stands the panel upright.
    void ToggleUIConstraints();
    void SetLockSprite();
};
