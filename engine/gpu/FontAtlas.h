#pragma once

#include "engine/core/Result.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace engine::gpu {

// The UI's typeface, regular and bold, found through fontconfig (DejaVu Sans, else Liberation
// Sans, else what fontconfig offers for "sans-serif"), shaped with HarfBuzz and rasterized with
// FreeType at PIXEL_SIZE into one coverage texture; text of any size scales those glyphs.
class FontAtlas {
public:
    static constexpr int PIXEL_SIZE = 48;
    static constexpr int SIDE = 1024;

    enum class Weight { Regular, Bold };
    // A glyph's place in the atlas and its box relative to the pen on the baseline, in pixels at
    // PIXEL_SIZE (y up).
    struct Glyph {
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
        glm::vec2 boxMin{0.0f}, boxMax{0.0f};
        bool empty = true;
    };
    struct ShapedGlyph {
        unsigned glyph = 0;
        glm::vec2 offset{0.0f};
        float advance = 0.0f;
    };

    // Needs a current GL context.
    static Result<std::unique_ptr<FontAtlas>> Create();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    std::vector<ShapedGlyph> Shape(std::string_view utf8, Weight weight);
    // Rasterized on first use; a full atlas starts over (the glyphs of the frame under way are
    // made again as they are asked for).
    const Glyph& GlyphOf(unsigned glyph, Weight weight);
    unsigned Texture() const { return texture; }
    // Counts the fresh starts of a full atlas: every glyph place handed out before one is stale.
    std::uint64_t Generation() const { return generation; }
    // Above the baseline, and from one baseline to the next, in pixels at PIXEL_SIZE.
    float Ascender() const { return ascender; }
    float LineHeight() const { return lineHeight; }

private:
    struct Face;
    FontAtlas() = default;

    void* library = nullptr;
    std::unique_ptr<Face> faces[2];
    std::map<std::pair<int, unsigned>, Glyph> glyphs;
    unsigned texture = 0;
    int penX = 1, penY = 1, rowHeight = 0;
    float ascender = 0.0f, lineHeight = 0.0f;
    std::uint64_t generation = 0;
};

}  // namespace engine::gpu
