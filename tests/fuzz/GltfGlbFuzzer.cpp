// GLB bytes from anywhere (a hub file, a spawn record's address) must give a model or a failure:
// never a crash, a read outside the input or a runaway allocation.
#include "engine/gltf/GltfImporter.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::gltf::GltfImporter::ParseGlb(std::span<const std::uint8_t>(data, size));
    return 0;
}
