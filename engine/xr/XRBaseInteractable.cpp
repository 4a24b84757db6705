/*
 * Keeps one list of hovering interactors and one of selecting interactors, and raises an event for
 * each change to them. A cast result is turned into an interactable by Of; the interactor then
 * calls a Begin operation and later the matching End. Hover and selection are independent here: a
 * selection needs no earlier hover, and ending one leaves the other in place.
 */
#include "engine/xr/XRBaseInteractable.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/XRInteractor.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::xr {
namespace {

// Compares the object behind each handle, so an entry whose interactor was destroyed matches
// nothing. Gives -1 when absent.
std::ptrdiff_t IndexOf(const std::vector<Handle<XRInteractor>>& list,
                       const XRInteractor& interactor) {
    const auto found =
        std::find_if(list.begin(), list.end(),
                     [&](const Handle<XRInteractor>& entry) { return entry.Get() == &interactor; });
    return found == list.end() ? -1 : found - list.begin();
}

}  // namespace

XRBaseInteractable* XRBaseInteractable::Of(const physics::Collider& collider) {
    for (const SceneObject* object = &collider.Owner(); object != nullptr;
         object = object->Parent()) {
        for (XRBaseInteractable* candidate : object->GetComponents<XRBaseInteractable>()) {
            if (!candidate->IsActiveAndEnabled()) continue;
            // On the collider's own object a candidate is taken whatever its list says. On an
            // ancestor its list must be empty or name this collider; otherwise the climb goes on.
            if (candidate->colliders.empty() || object == &collider.Owner()) return candidate;
            for (const auto& listed : candidate->colliders) {
                if (listed.Get() == &collider) return candidate;
            }
        }
    }
    return nullptr;
}

bool XRBaseInteractable::BeginHover(XRInteractor& interactor) {
    if (!IsActiveAndEnabled() || IndexOf(interactorsHovering, interactor) >= 0) return false;
    // Listed before the event, so listeners already see the hover.
    interactorsHovering.emplace_back(&interactor);
    hoverEntered.Invoke(InteractionEventArgs{&interactor, this, false});
    return true;
}

// Unlike a begin, an end does not ask whether the component is enabled, so OnDisable and late
// releases can still close what is open.
bool XRBaseInteractable::EndHover(XRInteractor& interactor, bool canceled) {
    const auto index = IndexOf(interactorsHovering, interactor);
    if (index < 0) return false;
    End(interactorsHovering, std::size_t(index), hoverExited, canceled);
    return true;
}

bool XRBaseInteractable::BeginSelect(XRInteractor& interactor) {
    if (!IsActiveAndEnabled() || IndexOf(interactorsSelecting, interactor) >= 0) return false;
    interactorsSelecting.emplace_back(&interactor);
    selectEntered.Invoke(InteractionEventArgs{&interactor, this, false});
    return true;
}

bool XRBaseInteractable::EndSelect(XRInteractor& interactor, bool canceled) {
    const auto index = IndexOf(interactorsSelecting, interactor);
    if (index < 0) return false;
    End(interactorsSelecting, std::size_t(index), selectExited, canceled);
    return true;
}

void XRBaseInteractable::End(std::vector<Handle<XRInteractor>>& list, std::size_t index,
                             ui::Event<const InteractionEventArgs&>& event, bool canceled) {
    // The interactor leaves the list before the event, so listeners see the state after it.
    Handle<XRInteractor> interactor = list[index];
    // Erasing in place keeps the remaining interactors in the order they began.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    event.Invoke(InteractionEventArgs{interactor, this, canceled});
}

void XRBaseInteractable::OnDisable() {
    while (!interactorsSelecting.empty()) End(interactorsSelecting, 0, selectExited, true);
    while (!interactorsHovering.empty()) End(interactorsHovering, 0, hoverExited, true);
}

void XRBaseInteractable::DescribeState(nlohmann::json& state) const {
    state["hovered"] = IsHovered();
    state["selected"] = IsSelected();
    state["interactorsSelecting"] = interactorsSelecting.size();
}

}  // namespace engine::xr
