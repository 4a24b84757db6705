#pragma once

#include "engine/xr/Forward.h"
#include "engine/xr/XREyeView.h"
#include "engine/xr/XRInputDevice.h"
#include "engine/xr/XRNode.h"

#include <vector>

namespace engine::xr {

// The session's life as an OpenXR-style runtime reports it; input arrives while Focused.
enum class XRSessionState { Idle, Ready, Synchronized, Visible, Focused, Stopping, Exiting };

// The space that device poses are given in: the floor (stage) or the place the session started at
// eye height (local). The rig's origin stands for that space.
enum class TrackingSpace { Floor, Device };

// The XR runtime of the headset: the session, the display, the tracking space and the input
// devices with their poses and controls. One runtime is current per process (SetCurrent); the
// rig's input actions and pose drivers read it once per frame after Poll. The simulated runtime
// is what runs here; a backend over a real runtime maps its action sets onto the devices'
// controls (SuggestBindings) and its pose spaces onto TrackingSpace.
class XRRuntime {
public:
    virtual ~XRRuntime() = default;

    // The current runtime, or none when the process runs without one.
    static XRRuntime* Current();
    // The runtime stays owned by the caller and must outlive its use; none clears it.
    static void SetCurrent(XRRuntime* runtime);

    virtual XRSessionState SessionState() const = 0;
    // How many display subsystems run (a headset's screen counts one).
    virtual int DisplaySubsystemCount() const = 0;
    // The display's eyes, left then right; none without a display.
    virtual std::vector<XREyeView> EyeViews() const { return {}; }
    virtual TrackingSpace Space() const = 0;
    // The connected devices, in connection order.
    virtual std::vector<const XRInputDevice*> InputDevices() const = 0;
    // The connected device at that node, or none.
    virtual const XRInputDevice* Device(XRNode node) const = 0;
    // Takes this frame's state from the backend; called once per frame before actions update.
    virtual void Poll() {}
    // Tells the backend which controls the app's actions read; the simulated runtime has every
    // control already.
    virtual void SuggestBindings(const InputActionAsset&) {}

    // The connected devices that have all the flags in `flags`.
    std::vector<const XRInputDevice*> DevicesWithCharacteristics(unsigned flags) const;
};

}  // namespace engine::xr
