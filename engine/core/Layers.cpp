/*
 * Translates between layer numbers and names by scanning one small constant table, which the mask
 * builder also reaches through the name lookup.
 */
#include "engine/core/Layers.h"

#include <array>
#include <utility>

namespace engine::layers {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 4> TABLE{{
    {DEFAULT, "Default"},
    {UI, "UI"},
    {ZIDO_VOZO, "ZidoVozo"},
    {GROUND, "Ground"},
}};

}  // namespace

int NameToLayer(std::string_view name) {
    for (const auto& [layer, layerName] : TABLE) {
        if (layerName == name) return layer;
    }
    return -1;
}

std::string LayerToName(int layer) {
    for (const auto& [number, layerName] : TABLE) {
        if (number == layer) return std::string(layerName);
    }
    return {};
}

unsigned GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        // Unknown names give -1 and must be skipped before the shift. "UI" and "Ground" give 32 |
        // 512 = 544.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

}  // namespace engine::layers
