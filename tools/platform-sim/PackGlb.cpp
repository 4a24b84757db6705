/*
 * Assembles a GLB file in memory, padding both chunks before anything is written so that the
 * lengths ahead of them already count the padding.
 */
#include "tools/platform-sim/PackGlb.h"

#include <cstdint>

namespace platformsim {
namespace {

void AppendU32(std::string& out, std::uint32_t value) {
    out.append(reinterpret_cast<const char*>(&value), 4);
}

}  // namespace

std::string PackGlb(std::string json, std::string binary) {
    while (json.size() % 4 != 0) json.push_back(' ');
    while (binary.size() % 4 != 0) binary.push_back('\0');
    std::string glb;
    AppendU32(glb, 0x46546C67);  // "glTF"
    AppendU32(glb, 2);
    // The total covers the file header and two 8-byte chunk headers: 5 bytes of json and 3 of
    // binary give 12 + 8 + 8 + 8 + 4 = 40.
    AppendU32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + binary.size()));
    AppendU32(glb, static_cast<std::uint32_t>(json.size()));
    AppendU32(glb, 0x4E4F534A);  // "JSON"
    glb += json;
    AppendU32(glb, static_cast<std::uint32_t>(binary.size()));
    AppendU32(glb, 0x004E4942);  // "BIN\0"
    glb += binary;
    return glb;
}

}  // namespace platformsim
