/*
 * Holds RGBA pixels and fills them from PNG or JPEG bytes or from ready-made frames. Loading first
 * reads the declared size from the header and compares it with the configured limit, and then lets
 * stb_image decode. Size and pixels are replaced together, and the revision rises with each
 * replacement or clear, so a holder of a copy can tell that it is out of date.
 */
#include "engine/av/Texture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "engine/av/MediaLimits.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <string_view>

namespace engine::av {
namespace {

// Ids start at 1, and the atomic counter keeps them distinct when textures are made on several
// threads.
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

Result<ImageSize> Texture::DeclaredSize(std::span<const std::uint8_t> bytes) {
    // Big-endian reads without a bounds check, so callers check the range first. The bytes 0x01
    // 0x40 give 320.
    auto big16 = [&](std::size_t at) { return std::uint64_t(bytes[at]) << 8 | bytes[at + 1]; };
    auto big32 = [&](std::size_t at) { return big16(at) << 16 | big16(at + 2); };
    static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 &&
        std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin())) {
        // Each chunk: its data's length, its type, the data, a checksum.
        for (std::size_t at = 8; at + 8 <= bytes.size();) {
            const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
            if (type == "CgBI")
                return Failure("The PNG is in the CgBI form, which is not decoded.");
            if (type == "IHDR") {
                // Width and height end 16 bytes after the chunk's start: 4 of length, 4 of type
                // and 4 for each side.
                if (at + 16 > bytes.size()) break;
                return ImageSize{big32(at + 8), big32(at + 12)};
            }
            const std::uint64_t length = big32(at);
            // The loop condition guarantees 8 bytes here, so the subtraction cannot wrap, and a
            // huge length cannot push the position past the end.
            if (length > bytes.size() - at - 8) break;
            at += 12 + static_cast<std::size_t>(length);
        }
        return Failure("The PNG has no header chunk.");
    }
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        // Walk the JPEG's segments up to its start-of-frame marker.
        std::size_t at = 2;
        while (at + 9 < bytes.size()) {
            if (bytes[at] != 0xFF) break;
            const std::uint8_t marker = bytes[at + 1];
            // A marker may be preceded by extra 0xFF fill bytes; step over them one at a time.
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            // C4, C8 and CC lie in the start-of-frame range but are not frame headers.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC) {
                return ImageSize{big16(at + 7), big16(at + 5)};
            }
            // A segment's length counts its own two bytes but not the two of the marker.
            at += 2 + big16(at + 2);
        }
        return Failure("The JPEG has no frame header.");
    }
    return Failure("The bytes are not a PNG or JPEG image.");
}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return false;
    // What decoding will take is known from the header; an image over the budget is never
    // decoded.
    Result<ImageSize> size = DeclaredSize(bytes);
    if (!size) return false;
    const std::uint64_t limit = MediaLimits::Current().maxImageBytes;
    // Dividing the limit avoids overflow in width x height x 4. With 256 MB and a width of 8192,
    // heights up to 8192 pass.
    if (size->width > 0 && size->height > limit / 4 / size->width) {
        log::Warning("An image of " + std::to_string(size->width) + " x " +
                     std::to_string(size->height) +
                     " is larger than media.maxImageMegabytes allows (" +
                     std::to_string(limit / MediaLimits::MEGABYTE) + " MB); it is not decoded");
        return false;
    }
    int decodedWidth = 0, decodedHeight = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                             &decodedWidth, &decodedHeight, &channels, 4);
    if (!decoded) return false;
    // Members change after decoding has succeeded, so a failure leaves the old picture intact.
    width = decodedWidth;
    height = decodedHeight;
    pixels.assign(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(decoded);
    ++revision;
    return true;
}

std::vector<std::uint8_t> Texture::SetPixels(int newWidth, int newHeight,
                                             std::vector<std::uint8_t> rgba) {
    ENGINE_ASSERT(rgba.size() == static_cast<std::size_t>(newWidth) * newHeight * 4,
                  "the pixels fill the new size");
    width = newWidth;
    height = newHeight;
    std::swap(pixels, rgba);
    ++revision;
    return rgba;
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
