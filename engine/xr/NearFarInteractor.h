#pragma once

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Forward.h"
#include "engine/ui/ScrollRect.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"
#include "engine/xr/UIHoverEventArgs.h"
#include "engine/xr/XRInteractor.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace engine::xr {

// A hand's interactor for touch, grab and pointing at interfaces. Each frame, from its object's
// pose: a sphere around the hand (the near cast) finds interactables in reach; otherwise a ray
// along the hand's forward direction (the far cast) finds an interactable or a canvas, whichever
// is nearer. Holding `selectInput` grabs the hovered interactable (a grab interactable then
// follows the hand); `uiPressInput` presses the hovered control (a click on release over it, a
// drag for sliders and scrollbars); `uiScrollInput`, while enabled, scrolls the hovered scroll
// view. Entering and leaving interface elements raises uiHoverEntered and uiHoverExited, whose
// device model tells whether the element scrolls. Both casts' layer masks may change at any
// time. Switching it off ends its hovers and selection.
class NearFarInteractor : public XRInteractor {
public:
    InputActionReferencePtr selectInput;
    InputActionReferencePtr uiPressInput;
    InputActionReferencePtr uiScrollInput;

    float nearCastRadius = 0.1f;
    unsigned nearCastMask = physics::ALL_LAYERS;
    float farCastDistance = 10.0f;
    unsigned farCastMask = physics::ALL_LAYERS;
    bool enableUIInteraction = true;
    // Canvas units per second at full stick deflection.
    float uiScrollSpeed = 1200.0f;

    Event<const UIHoverEventArgs&> uiHoverEntered{"NearFarInteractor.uiHoverEntered"};
    Event<const UIHoverEventArgs&> uiHoverExited{"NearFarInteractor.uiHoverExited"};

    Handle<SceneObject> HoveredUI() const { return hoveredUI; }
    bool HoveringScrollableUI() const { return hoveredUI && hoveredScroll; }

    // One frame of casting and interaction; Update runs it.
    void Process();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override { Process(); }
    void OnDisable() override;

private:
    struct FarHit {
        Handle<XRBaseInteractable> interactable;
        float distance = 0.0f;
    };

    XRBaseInteractable* NearTarget(physics::PhysicsWorld& physics, const glm::vec3& origin);
    std::optional<FarHit> FarTarget(physics::PhysicsWorld& physics, const glm::vec3& origin,
                                    const glm::vec3& direction);
    void SetHovered(XRBaseInteractable* target);
    void SetHoveredUI(SceneObject* element, ui::ScrollRect* scroll, const glm::vec3& point);
    void ProcessSelect();
    void ProcessUIPress();
    void ProcessUIScroll();
    void FollowHand();

    glm::vec3 grabOffset{0.0f};
    glm::quat grabRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Handle<SceneObject> hoveredUI;
    Handle<ui::ScrollRect> hoveredScroll;
    glm::vec3 uiPoint{0.0f};
    Handle<ui::Selectable> pressedControl;
    bool selectWasPressed = false;
    bool uiPressWasPressed = false;
};

}  // namespace engine::xr
