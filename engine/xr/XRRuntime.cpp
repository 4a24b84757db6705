/*
 * Holds the process-wide runtime pointer and filters connected devices by their flags.
 */
#include "engine/xr/XRRuntime.h"

namespace engine::xr {
namespace {

XRRuntime* current = nullptr;

}  // namespace

XRRuntime* XRRuntime::Current() {
    return current;
}

void XRRuntime::SetCurrent(XRRuntime* runtime) {
    current = runtime;
}

// Keeps the order of InputDevices. Flags of 0 match every device, as no bit is then required.
std::vector<const XRInputDevice*> XRRuntime::DevicesWithCharacteristics(unsigned flags) const {
    std::vector<const XRInputDevice*> found;
    for (const XRInputDevice* device : InputDevices()) {
        if (device->HasCharacteristics(flags)) found.push_back(device);
    }
    return found;
}

}  // namespace engine::xr
