#pragma once

namespace engine::xr {

struct InteractionEventArgs;
class MeshOutline;
class XRBaseInteractable;
class XRGeneralGrabTransformer;
class XRGrabInteractable;
class XRInteractor;
class XRKnob;

}  // namespace engine::xr
