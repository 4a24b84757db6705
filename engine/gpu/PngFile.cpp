/*
 * Encodes RGBA pixels as PNG in memory, writes them to a neighbouring ".partial" file and renames
 * that into place, so the final path never holds a half-written picture.
 */
#include "engine/gpu/PngFile.h"

#include "engine/core/Assert.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace engine::gpu {
namespace {

// The encoder may hand over its output in several pieces, so each is added to the end.
void Append(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<char>*>(context);
    bytes.insert(bytes.end(), static_cast<char*>(data), static_cast<char*>(data) + size);
}

}  // namespace

Status WritePng(const std::string& path, int width, int height,
                std::span<const std::uint8_t> rgba) {
    ENGINE_ASSERT(rgba.size() == static_cast<std::size_t>(width) * height * 4,
                  "the pixels fill the picture");
    std::vector<char> bytes;
    if (!stbi_write_png_to_func(Append, &bytes, width, height, 4, rgba.data(), width * 4))
        return Failure("The picture cannot be encoded as PNG");
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a write that fails late still shows in the check
        // below.
        file.close();
        if (!file) return Failure("cannot write " + path);
    }
    std::error_code renamed;
    // Both names are in one directory, which lets the rename replace an existing picture without
    // copying.
    std::filesystem::rename(partial, path, renamed);
    if (renamed) {
        // Reuses the error code only to keep remove from throwing; the failure is reported either
        // way.
        std::filesystem::remove(partial, renamed);
        return Failure("cannot write " + path);
    }
    return Ok();
}

}  // namespace engine::gpu
