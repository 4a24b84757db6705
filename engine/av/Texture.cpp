#include "engine/av/Texture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "engine/core/Assert.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace engine::av {
namespace {

std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

Texture::Texture(int width, int height)
    : width(width),
      height(height),
      pixels(static_cast<std::size_t>(width) * height * 4, 0),
      id(NextId()) {}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return false;
    int decodedWidth = 0, decodedHeight = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                             &decodedWidth, &decodedHeight, &channels, 4);
    if (!decoded) return false;
    width = decodedWidth;
    height = decodedHeight;
    pixels.assign(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(decoded);
    ++revision;
    return true;
}

void Texture::SetPixels(int newWidth, int newHeight, std::vector<std::uint8_t> rgba) {
    ENGINE_ASSERT(rgba.size() == static_cast<std::size_t>(newWidth) * newHeight * 4,
                  "the pixels fill the new size");
    width = newWidth;
    height = newHeight;
    pixels = std::move(rgba);
    ++revision;
}

void Texture::Clear() {
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    ++revision;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes) {
    auto texture = std::make_shared<Texture>(0, 0);
    if (!texture->LoadImage(bytes)) return nullptr;
    return texture;
}

}  // namespace engine::av
