#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

// The wrapper template's holder of its interaction parts; set in the template, read by no flow.
// The wrapper carries no rigid body: the engine has none, and the grab does not need one.
class TQXRVistriumWrapper : public engine::Component {
public:
    engine::Handle<engine::xr::XRKnob> knob;
    engine::Handle<engine::xr::XRGrabInteractable> grabInteractable;
    engine::Handle<engine::xr::XRGeneralGrabTransformer> grabTransformer;
};
