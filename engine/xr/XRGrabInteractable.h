#pragma once

#include "engine/xr/XRBaseInteractable.h"

namespace engine::xr {

// An object that a hand can pick up. While selected, the grab transformers on the same object
// (XRGeneralGrabTransformer) decide how it follows the hands; that motion comes with the rig.
class XRGrabInteractable : public XRBaseInteractable {
public:
    bool trackPosition = true;
    bool trackRotation = true;
    bool trackScale = true;
    bool throwOnDetach = false;
};

}  // namespace engine::xr
