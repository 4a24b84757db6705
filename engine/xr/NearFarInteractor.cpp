/*
 * Picks what the hand points at and turns button and stick readings into hover, grab, press and
 * scroll. Process chooses one target per call, an interactable or a UI element, then updates hover
 * before the select, press and scroll steps that rely on it, and moves a grabbed object last. The
 * previous button states are kept between calls, so a press acts once, on the call in which it
 * begins. What is hovered, selected or pressed is kept in handles that are tested before use,
 * since listeners may destroy objects along the way.
 */
#include "engine/xr/NearFarInteractor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/UIRaycaster.h"
#include "engine/xr/XRBaseInteractable.h"
#include "engine/xr/XRGrabInteractable.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace engine::xr {
namespace {

// An unset reference or a disabled action counts as not pressed, so disabling an action during a
// hold acts as a release.
bool Pressed(const InputActionReferencePtr& reference) {
    InputAction* action = ActionOf(reference);
    return action != nullptr && action->IsPressed();
}

// Climbs from the element hit to the nearest control, so a ray on a button's label finds the
// button. A disabled control is passed over and the climb goes on to its ancestors.
ui::Selectable* ControlAt(SceneObject* element) {
    for (SceneObject* at = element; at != nullptr; at = at->Parent()) {
        if (auto* control = at->GetComponent<ui::Selectable>();
            control && control->IsActiveAndEnabled())
            return control;
    }
    return nullptr;
}

// An object counts as above itself. With `below` null the answer is false, which lets TellTriggers
// climb to the root when the pointer comes from or goes to nothing.
bool AtOrAbove(const SceneObject* object, const SceneObject* below) {
    for (const SceneObject* at = below; at != nullptr; at = at->Parent()) {
        if (at == object) return true;
    }
    return false;
}

// The pointer leaves or enters each object from `from` up to the first one that holds `other`
// as well (the objects it stays within): their event triggers hear it, as a mouse's would.
void TellTriggers(SceneObject* from, const SceneObject* other, ui::EventTriggerType type) {
    std::vector<Handle<ui::EventTrigger>> triggers;
    for (SceneObject* at = from; at != nullptr && !AtOrAbove(at, other); at = at->Parent()) {
        for (ui::EventTrigger* trigger : at->GetComponents<ui::EventTrigger>()) {
            if (trigger->IsActiveAndEnabled()) triggers.emplace_back(trigger);
        }
    }
    // A listener may hide or destroy what the others belong to.
    for (const Handle<ui::EventTrigger>& trigger : triggers) {
        if (trigger) trigger->Invoke(type);
    }
}

// The fraction along a control's rectangle in its direction that a world point stands at.
float FractionAlong(const ui::Selectable& control, const glm::vec3& point, bool vertical,
                    bool reversed) {
    auto* rect = control.Owner().GetComponent<ui::RectTransform>();
    if (rect == nullptr) return 0.0f;
    glm::vec3 local = control.GetTransform().InverseTransformPoint(point);
    ui::Rect bounds = rect->LocalRect();
    float span = vertical ? bounds.height : bounds.width;
    // Written as a negation so that a NaN span is turned away along with zero and negative ones.
    if (!(span > 0.0f)) return 0.0f;
    // With bounds.x -50, width 200 and local.x 0 the fraction is 50 / 200 = 0.25, or 0.75 when
    // reversed.
    float fraction = ((vertical ? local.y : local.x) - (vertical ? bounds.y : bounds.x)) / span;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    return reversed ? 1.0f - fraction : fraction;
}

// Sliders and scrollbars take the value under the point; other controls ignore the drag. Local y
// grows upwards, so top-to-bottom counts as reversed, like right-to-left.
void DragTo(ui::Selectable& control, const glm::vec3& point) {
    if (auto* slider = dynamic_cast<ui::Slider*>(&control)) {
        using Direction = ui::SliderDirection;
        bool vertical = slider->direction == Direction::BottomToTop ||
                        slider->direction == Direction::TopToBottom;
        bool reversed = slider->direction == Direction::RightToLeft ||
                        slider->direction == Direction::TopToBottom;
        slider->SetNormalizedValue(FractionAlong(control, point, vertical, reversed));
    } else if (auto* bar = dynamic_cast<ui::Scrollbar*>(&control)) {
        using Direction = ui::ScrollbarDirection;
        bool vertical =
            bar->direction == Direction::BottomToTop || bar->direction == Direction::TopToBottom;
        bool reversed =
            bar->direction == Direction::RightToLeft || bar->direction == Direction::TopToBottom;
        bar->SetValue(FractionAlong(control, point, vertical, reversed));
    }
}

std::string NameOf(const Handle<XRBaseInteractable>& interactable) {
    return interactable ? interactable->Owner().Path() : "";
}

}  // namespace

XRBaseInteractable* NearFarInteractor::NearTarget(physics::PhysicsWorld& physics,
                                                  const glm::vec3& origin) {
    XRBaseInteractable* nearest = nullptr;
    float best = 0.0f;
    for (physics::Collider* collider : physics.OverlapSphere(origin, nearCastRadius, nearCastMask,
                                                             physics::QueryTriggers::Ignore)) {
        XRBaseInteractable* candidate = XRBaseInteractable::Of(*collider);
        if (candidate == nullptr) continue;
        // Measured to the collider's position, not its surface, so a large object touched at its
        // edge can lose to a small one nearby. On a tie the first one found stays.
        float distance = glm::length(collider->GetTransform().Position() - origin);
        if (nearest == nullptr || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

std::optional<NearFarInteractor::FarHit> NearFarInteractor::FarTarget(
    physics::PhysicsWorld& physics, const glm::vec3& origin, const glm::vec3& direction) {
    auto hit = physics.Raycast(origin, direction, farCastDistance, farCastMask,
                               physics::QueryTriggers::Ignore);
    if (!hit || !hit->collider) return std::nullopt;
    // A collider without an interactable still makes a hit, with an empty target, because Process
    // needs its distance to cut the UI ray short.
    return FarHit{XRBaseInteractable::Of(*hit->collider), hit->distance};
}

void NearFarInteractor::Process() {
    if (!IsActiveAndEnabled()) return;
    const Transform& hand = GetTransform();
    const glm::vec3 origin = hand.Position();
    const glm::vec3 direction = hand.Forward();
    physics::PhysicsWorld* physics = physics::PhysicsWorld::For(GetWorld());

    XRBaseInteractable* target = nullptr;
    std::optional<UIRaycastResult> ui;
    if (physics != nullptr) target = NearTarget(*physics, origin);
    // A near target wins outright: neither the far ray nor the UI is tried, and UI hovered until
    // now is left below.
    if (target == nullptr) {
        std::optional<FarHit> far;
        if (physics != nullptr) far = FarTarget(*physics, origin, direction);
        // A wall hit at 1.5 limits the UI ray to 1.5, so a panel at 2 is not found.
        float limit = far ? far->distance : farCastDistance;
        if (enableUIInteraction)
            ui = UIRaycaster::RaycastAll(GetWorld(), origin, direction, limit, farCastMask);
        // Whatever the ray meets first takes it: a wall before a panel hides the panel.
        if (!ui && far) target = far->interactable.Get();
    }
    // Hover stays frozen during a grab. On the call that releases it, `selected` is still set
    // here, so hover catches up on the next one.
    if (!selected) SetHovered(target);
    if (ui) {
        SetHoveredUI(ui->element.Get(), ui->scrollRect.Get(), ui->worldPoint);
    } else {
        SetHoveredUI(nullptr, nullptr, origin);
    }
    ProcessSelect();
    ProcessUIPress();
    ProcessUIScroll();
    FollowHand();
}

void NearFarInteractor::SetHovered(XRBaseInteractable* target) {
    if (hovered.Get() == target) return;
    if (hovered) hovered->EndHover(*this);
    hovered = target;
    // A target that refuses the hover is forgotten, and is therefore asked again on the next call
    // while the ray stays on it.
    if (target && !target->BeginHover(*this)) hovered.Reset();
}

void NearFarInteractor::SetHoveredUI(SceneObject* element, ui::ScrollRect* scroll,
                                     const glm::vec3& point) {
    // Updated even when the element is the same, since a slider drag follows this point while the
    // hovered element does not change.
    uiPoint = point;
    if (hoveredUI.Get() == element) {
        hoveredScroll = scroll;
        return;
    }
    Handle<SceneObject> previous;
    if (hoveredUI) {
        // Built before the handles are cleared, so that the exit event still names the element
        // left and whether it could scroll.
        UIHoverEventArgs args{this, hoveredUI, {static_cast<bool>(hoveredScroll), point}};
        if (ui::Selectable* control = ControlAt(hoveredUI.Get()))
            control->OnPointerExit(ui::EventData{});
        TellTriggers(hoveredUI.Get(), element, ui::EventTriggerType::PointerExit);
        previous = hoveredUI;
        // Cleared before the exit listeners run, so they find no hovered UI; `previous` keeps the
        // old element for the enter triggers below.
        hoveredUI.Reset();
        hoveredScroll.Reset();
        uiHoverExited.Invoke(args);
    }
    if (element == nullptr) return;
    hoveredUI = element;
    hoveredScroll = scroll;
    if (ui::Selectable* control = ControlAt(element)) control->OnPointerEnter(ui::EventData{});
    TellTriggers(element, previous.Get(), ui::EventTriggerType::PointerEnter);
    uiHoverEntered.Invoke(UIHoverEventArgs{this, element, {scroll != nullptr, point}});
}

void NearFarInteractor::ProcessSelect() {
    const bool pressed = Pressed(selectInput);
    // Only the start of a press grabs: sweeping a button already held onto an object does nothing.
    if (pressed && !selectWasPressed && !selected && hovered) {
        if (hovered->BeginSelect(*this)) {
            selected = hovered;
            const Transform& hand = GetTransform();
            const Transform& held = selected->GetTransform();
            glm::quat inverse = glm::inverse(hand.Rotation());
            // Kept in the hand's own space. With an unrotated hand at (0,1,0) and the object at
            // (0,1,2) the offset is (0,0,2); after the hand turns 90 degrees about y, FollowHand
            // puts the object at (2,1,0).
            grabOffset = inverse * (held.Position() - hand.Position());
            grabRotation = glm::normalize(inverse * held.Rotation());
        }
    } else if (!pressed && selected) {
        Handle<XRBaseInteractable> released = selected;
        // Cleared before EndSelect, so that its listeners already see this hand as empty.
        selected.Reset();
        released->EndSelect(*this);
    }
    // Lets go of an object that became inactive, also one switched off during BeginSelect, before
    // FollowHand would move it.
    if (selected && !selected->IsActiveAndEnabled()) selected.Reset();
    selectWasPressed = pressed;
}

void NearFarInteractor::ProcessUIPress() {
    const bool pressed = Pressed(uiPressInput);
    if (pressed && !uiPressWasPressed && hoveredUI) {
        if (ui::Selectable* control = ControlAt(hoveredUI.Get())) {
            pressedControl = control;
            control->OnPointerDown(ui::EventData{});
            // The press itself already moves a slider to the point, without waiting for a drag.
            DragTo(*control, uiPoint);
        }
    } else if (pressed && pressedControl && hoveredUI) {
        // The control first pressed keeps the drag even when the ray slides onto another element;
        // off the UI its value rests.
        DragTo(*pressedControl, uiPoint);
    } else if (!pressed && uiPressWasPressed && pressedControl) {
        // A copy outlives the reset, and is tested again before the click because OnPointerUp may
        // destroy the control.
        Handle<ui::Selectable> control = pressedControl;
        pressedControl.Reset();
        control->OnPointerUp(ui::EventData{});
        // A press becomes a click only when released over the control it began on.
        if (control && hoveredUI && ControlAt(hoveredUI.Get()) == control.Get()) control->Click();
    }
    uiPressWasPressed = pressed;
}

void NearFarInteractor::ProcessUIScroll() {
    InputAction* action = ActionOf(uiScrollInput);
    if (action == nullptr || !action->Enabled() || !hoveredScroll || !hoveredScroll->content)
        return;
    const float stick = action->ReadVector2().y;
    if (stick == 0.0f) return;
    ui::ScrollRect& scroll = *hoveredScroll;
    auto* view =
        scroll.viewport ? scroll.viewport.Get() : scroll.Owner().GetComponent<ui::RectTransform>();
    // The length that can scroll: content 1000 high in a view of 400 hides 600. Content that fits
    // has nothing to scroll, and the return below also prevents a division by zero.
    const float hidden = scroll.content->Height() - (view ? view->Height() : 0.0f);
    if (!(hidden > 0.0f)) return;
    const float step = stick * uiScrollSpeed * static_cast<float>(GetWorld().Time().deltaTime);
    // Dividing by the hidden length keeps the speed the same for short and long content: a step of
    // 6 over 600 hidden moves the position by 0.01.
    scroll.SetVerticalNormalizedPosition(scroll.VerticalNormalizedPosition() + step / hidden);
}

// Moves grab interactables only; another kind of selected interactable stays where it is. Position
// and rotation follow separately, as the object's flags say.
void NearFarInteractor::FollowHand() {
    auto* grab = dynamic_cast<XRGrabInteractable*>(selected.Get());
    if (grab == nullptr) return;
    const Transform& hand = GetTransform();
    Transform& held = grab->GetTransform();
    if (grab->trackPosition) held.SetPosition(hand.Position() + hand.Rotation() * grabOffset);
    if (grab->trackRotation) held.SetRotation(glm::normalize(hand.Rotation() * grabRotation));
    // A held UI object leaves its layout: the canvas bounds above it are taken again.
    if (auto* rect = held.Owner().GetComponent<ui::RectTransform>()) rect->MarkMoved();
}

// A pressed control gets its pointer up but no click, as the press was broken off. With the button
// states cleared, a button still held at the next enable counts as a new press.
void NearFarInteractor::OnDisable() {
    CancelInteractions();
    if (pressedControl) {
        pressedControl->OnPointerUp(ui::EventData{});
        pressedControl.Reset();
    }
    SetHoveredUI(nullptr, nullptr, uiPoint);
    selectWasPressed = false;
    uiPressWasPressed = false;
}

// Names are scene paths, and an empty string means that there is none.
void NearFarInteractor::DescribeState(nlohmann::json& state) const {
    state["active"] = IsActiveAndEnabled();
    state["hovered"] = NameOf(hovered);
    state["selected"] = NameOf(selected);
    state["hoveredUI"] = hoveredUI ? hoveredUI->Path() : "";
    state["hoveringScrollableUI"] = HoveringScrollableUI();
    state["nearCastMask"] = nearCastMask;
    state["farCastMask"] = farCastMask;
}

}  // namespace engine::xr
