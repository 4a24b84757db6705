/*
 * Declares the XR types by name, so that headers can mention them in pointers, references and
 * handles without including each other. Code that derives from a type, stores it by value or calls
 * its members needs the full definition, and a new entry needs the same namespace.
 */
#pragma once

namespace engine::xr {

class Camera;
class CameraFeedManager;
class ContinuousMoveProvider;
class ContinuousTurnProvider;
class InputAction;
class InputActionAsset;
class InputActionManager;
class InputActionReference;
struct InputBinding;
struct CallbackContext;
struct InteractionEventArgs;
class LocomotionMediator;
class MeshOutline;
class NearFarInteractor;
class PassthroughRuntime;
class SimulatedPassthroughRuntime;
class SimulatedXRRuntime;
class DesktopHeadsetControls;
struct DesktopInput;
struct XREyeView;
class SnapTurnProvider;
class TeleportationAnchor;
class TeleportationArea;
class TeleportationProvider;
class TrackedPoseDriver;
struct UIHoverEventArgs;
class UIRaycaster;
struct UIRaycastResult;
class XRBaseInteractable;
class XRGeneralGrabTransformer;
class XRGrabInteractable;
class XRInputDevice;
class XRInteractor;
class XRKnob;
class XROrigin;
class XRRayInteractor;
class XRRuntime;

}  // namespace engine::xr
