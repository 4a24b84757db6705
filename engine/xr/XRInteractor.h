#pragma once

#include "engine/core/Component.h"

namespace engine::xr {

// Something that hovers and selects interactables: a hand's ray or near interactor, or the
// automation's stand-in hand. The rig's interactors derive from it; alone it only names the
// interactor (its object) in interaction events and in an interactable's lists.
class XRInteractor : public Component {};

}  // namespace engine::xr
