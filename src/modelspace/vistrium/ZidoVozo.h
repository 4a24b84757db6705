#pragma once

#include "engine/core/Layers.h"

// Whether a model goes on the layer "ZidoVozo" (seen only in ZidoVozo mode) or on "Default".
enum class ZidoVozo { No, Yes };

inline int LayerFor(ZidoVozo inZidoVozo) {
    return inZidoVozo == ZidoVozo::Yes ? engine::layers::ZIDO_VOZO : engine::layers::DEFAULT;
}
