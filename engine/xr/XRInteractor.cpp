/*
 * Ends an interactor's selection and then its hover, both as canceled.
 */
#include "engine/xr/XRInteractor.h"

#include "engine/xr/XRBaseInteractable.h"

namespace engine::xr {

void XRInteractor::CancelInteractions() {
    if (selected) {
        Handle<XRBaseInteractable> released = selected;
        // Cleared before the call, so selectExited listeners find nothing selected on this
        // interactor.
        selected.Reset();
        released->EndSelect(*this, true);
    }
    if (hovered) {
        Handle<XRBaseInteractable> left = hovered;
        hovered.Reset();
        left->EndHover(*this, true);
    }
}

}  // namespace engine::xr
