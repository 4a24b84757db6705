#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::av {

// The pixel size an image declares in its header.
struct ImageSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// An RGBA8 image in memory. Textures are shared (std::shared_ptr) and compared by identity: two
// loads of the same bytes are two textures.
class Texture {
public:
    Texture(int width, int height);

    // Decodes PNG or JPEG bytes; none when they are not an image, or one larger than
    // MediaLimits::maxImageBytes (logged).
    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes);
    // Replaces size and pixels with the decoded image; false (and unchanged) when the bytes don't
    // decode or declare an image over the limit.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    // The size a PNG (its IHDR chunk) or JPEG (its frame header) declares, read before decoding
    // to account for what decoding will take; a failure for anything else, and for a PNG in
    // the CgBI form, which is not decoded.
    static Result<ImageSize> DeclaredSize(std::span<const std::uint8_t> bytes);

    // Takes RGBA8 pixels of a new size (a video frame); keeps the texture's identity. Gives back
    // the pixels it held, so that a stream of frames can reuse their memory.
    std::vector<std::uint8_t> SetPixels(int newWidth, int newHeight,
                                        std::vector<std::uint8_t> rgba);
    // Transparent black, keeping the size.
    void Clear();

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }
    // A number unique to this texture for the process's lifetime, for logs and scene dumps.
    std::uint64_t Id() const { return id; }
    // Counts the changes of size or pixels, so that a copy elsewhere (the GPU's) is refreshed
    // only when a new picture arrived.
    std::uint64_t Revision() const { return revision; }

private:
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    std::uint64_t id;
    std::uint64_t revision = 0;
};

}  // namespace engine::av
