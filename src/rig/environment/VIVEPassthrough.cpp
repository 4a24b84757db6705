/*
 * Requests an underlay from the current passthrough runtime on start and gives it back on
 * destruction, with the layer's id as the state between the two. Without a runtime, or when the
 * layer is refused, it logs a warning and the id stays 0.
 */
#include "src/rig/environment/VIVEPassthrough.h"

#include "engine/core/Log.h"
#include "engine/xr/PassthroughRuntime.h"

#include <nlohmann/json.hpp>

void VIVEPassthrough::Start() {
    engine::xr::PassthroughRuntime* runtime = engine::xr::PassthroughRuntime::Current();
    if (!runtime) {
        engine::log::Warning("This headset has no passthrough; the real room cannot show");
        return;
    }
    auto layer = runtime->CreatePassthroughLayer(engine::xr::PassthroughLayerType::Underlay,
                                                 OPACITY, COMPOSITION_DEPTH);
    if (!layer) {
        engine::log::Warning("The passthrough underlay was refused: " + layer.ErrorText());
        return;
    }
    ID = *layer;
}

void VIVEPassthrough::OnDestroy() {
    if (ID <= 0) return;
    // Asked for again, since the runtime may have gone since Start.
    if (engine::xr::PassthroughRuntime* runtime = engine::xr::PassthroughRuntime::Current())
        runtime->DestroyPassthroughLayer(ID);
    ID = 0;
}

void VIVEPassthrough::DescribeState(nlohmann::json& state) const {
    state["ID"] = ID;
}
