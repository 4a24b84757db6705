#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

namespace engine::xr {

// Something that hovers and selects interactables: a hand's ray or near interactor. It names the
// interactor (its object) in interaction events and in an interactable's lists, and holds what
// it hovers and selects.
class XRInteractor : public Component {
public:
    Handle<XRBaseInteractable> HoveredInteractable() const { return hovered; }
    Handle<XRBaseInteractable> SelectedInteractable() const { return selected; }

protected:
    // Ends the selection and the hover as canceled (a switched-off interactor acts on neither).
    void CancelInteractions();

    Handle<XRBaseInteractable> hovered;
    Handle<XRBaseInteractable> selected;
};

}  // namespace engine::xr
