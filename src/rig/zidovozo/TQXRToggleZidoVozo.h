#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <optional>

class TQXRVisor;

// The ZidoVozo switch of the user's menu (on the switch control): shown only with the ZidoVozo
// permission. Switching the mode on adds the "ZidoVozo" layer to what the main camera shows and
// to the masks of the rig's near (sphere) and far (curve) casts on active objects, shows the
// classification overlay and puts on the user's visor; switching it off takes exactly that
// layer away again and leaves every other layer bit as it is.
class TQXRToggleZidoVozo : public engine::Component {
public:
    static constexpr const char* LAYER_NAME = "ZidoVozo";

    // The mode; read when a spawn record is written. It starts false on the switch's first
    // frame, with the fresh masks and the hidden overlay of a newly built scene.
    static inline bool inZidoVozo = false;
    // The first canvas on or under the main camera, found on the switch's first frame.
    engine::Handle<engine::SceneObject> classificationOverlay;
    // The visor of the local user's avatar; set by the scene once that avatar exists.
    engine::Handle<TQXRVisor> visor;

    void ToggleReality(bool toggle);

    // The mask bit of a layer number; none for a missing layer (-1) or a number no mask holds.
    static std::optional<unsigned> LayerBit(int layer);
    // `mask` with `bit` set (on) or cleared (off); every other bit is left as it is.
    static unsigned WithBit(unsigned mask, unsigned bit, bool on);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;

private:
    void ApplyMasks(bool toggle);
};
