/*
 * Passes a panel's button actions on to the shared UIManager and switches the panel's rotation
 * lock. The tasks returned by the launches are discarded, so a button never learns whether a panel
 * appeared.
 */
#include "src/hub/panels/UIElement.h"

#include "src/hub/panels/UIManager.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

void UIElement::LaunchUI(const std::string& UIName) {
    (void)UIManager::instance().LaunchUI(UIName, false);
}

void UIElement::CreateAdditionalUI(const std::string& UIName) {
    (void)UIManager::instance().LaunchUI(UIName, true);
}

void UIElement::CloseUI(engine::SceneObject* ui) {
    UIManager::instance().CloseUI(ui);
}

void UIElement::CloseUI(const std::string& UIName) {
    UIManager::instance().CloseUI(UIName);
}

void UIElement::DestroyUI(engine::SceneObject* ui) {
    UIManager::instance().DestroyUI(ui);
}

void UIElement::ToggleUIConstraints() {
    PanelRigidbody* body = UIRigidbody.Get();
    // The body's X bit decides, not UITransformsLocked: 80 & 16 is 16, so a locked body is freed,
    // while 0 or a missing body takes the locking branch.
    if (body != nullptr && (body->constraints & FREEZE_ROTATION_X) != 0) {
        body->constraints = 0;
        UITransformsLocked = false;
    } else {
        if (body != nullptr) body->constraints = FREEZE_ROTATION_X_AND_Z;
        engine::Transform& transform = Owner().transform;
        glm::vec3 forward = transform.Forward();
        // Keeps the heading alone: a forward of +Z gives yaw 0 and +X gives 90 degrees, while
        // pitch and roll are dropped.
        float yaw = std::atan2(forward.x, forward.z);
        transform.SetRotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
        UITransformsLocked = true;
    }
    SetLockSprite();
}

void UIElement::SetLockSprite() {
    if (engine::ui::Image* icon = lockIcon.Get()) {
        icon->sprite = UITransformsLocked ? lockedSprite : unlockedSprite;
    }
}
