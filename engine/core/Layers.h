#pragma once

#include <string>
#include <string_view>

namespace engine {

// The layer name table. Built-in: 0 "Default", 5 "UI"; the app's: 8 "ZidoVozo", 9 "Ground".
namespace layers {
constexpr int DEFAULT = 0;
constexpr int UI = 5;
constexpr int ZIDO_VOZO = 8;
constexpr int GROUND = 9;

// The layer number of a name, or -1 when no layer has it.
int NameToLayer(std::string_view name);
// The name of a layer, or "" when it has none.
std::string LayerToName(int layer);
// A mask with the bits of the named layers.
unsigned GetMask(std::initializer_list<std::string_view> names);
}  // namespace layers

}  // namespace engine
