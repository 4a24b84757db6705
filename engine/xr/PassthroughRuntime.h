#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace engine::xr {

// Where a passthrough layer is composited: behind the scene (the real room shows where the scene
// leaves the view uncovered) or over it.
enum class PassthroughLayerType { Underlay, Overlay };

// The headset's view of the real room: passthrough layers made by the vendor's extension, and
// the camera feed of the runtime. One backend is current per process (SetCurrent), as the XR
// runtime is; the simulated one keeps what it was asked for and shows it in scene dumps.
class PassthroughRuntime {
public:
    virtual ~PassthroughRuntime() = default;

    // The current backend, or none on a headset without passthrough.
    static PassthroughRuntime* Current();
    // The backend stays owned by the caller and must outlive its use; none clears it. The
    // current backend's state is the "passthrough" section of every scene dump.
    static void SetCurrent(PassthroughRuntime* runtime);

    // A planar layer of the camera view at `opacity` (0..1) and `compositionDepth` (lower
    // layers are composited first); its id, above 0, or why the headset refused it.
    virtual Result<int> CreatePassthroughLayer(PassthroughLayerType type, float opacity,
                                               int compositionDepth) = 0;
    // Ends the layer; false for an id that names none.
    virtual bool DestroyPassthroughLayer(int id) = 0;
    // Switches the camera feed on or off.
    virtual void SetCameraFeed(bool on) = 0;
    virtual bool CameraFeedOn() const = 0;

    // The opacity of the strongest live underlay layer, 0 when there is none: how much of the
    // real room shows where the scene leaves the view uncovered.
    virtual float UnderlayOpacity() const = 0;
    // The picture of the real room that a renderer puts behind the scene, or none where the
    // compositor shows the room itself.
    virtual std::shared_ptr<av::Texture> RoomPicture() const = 0;

    // What a person would see of the backend: its layers and the feed.
    virtual void DescribeState(nlohmann::json& state) const = 0;
};

}  // namespace engine::xr
