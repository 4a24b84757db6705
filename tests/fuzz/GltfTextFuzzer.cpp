// Self-contained glTF JSON from anywhere must give a model or a failure, never a crash.
#include "engine/gltf/GltfImporter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::gltf::GltfImporter::ParseGltfText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
