/*
 * Finds a regular and a bold font file, shapes text with them and packs rasterized glyphs into one
 * single-channel texture. Shape turns UTF-8 into glyph indices and pen movements; GlyphOf takes
 * such an index with the same weight and returns its place in the texture, drawing it on first
 * use. Glyphs are packed left to right in rows by a pen that both weights share. When the rows run
 * out, the glyph map is emptied and the generation goes up, so places obtained earlier no longer
 * hold.
 */
#include "engine/gpu/FontAtlas.h"

#include "engine/core/Log.h"

#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>

namespace engine::gpu {

struct FontAtlas::Face {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    ~Face() {
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
    }
};

namespace {

// The file of the first family fontconfig has of those the UI asks for.
std::string FindFontFile(bool bold) {
    if (!FcInit()) return {};
    std::string found;
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "sans-serif"}) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        FcChar8* matchedFamily = nullptr;
        // FcFontMatch returns the nearest font even when the family asked for is not installed, so
        // the matched family's name is compared with the request. Only the last entry, sans-serif,
        // accepts whatever comes back.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            (std::string(family) == "sans-serif" ||
             std::string(reinterpret_cast<char*>(matchedFamily)) == family)) {
            // The string belongs to the match, so it is copied before the pattern is destroyed.
            found = reinterpret_cast<char*>(file);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        if (!found.empty()) break;
    }
    return found;
}

}  // namespace

Result<std::unique_ptr<FontAtlas>> FontAtlas::Create() {
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return Failure("FreeType does not start");
    // Stored at once, so that the destructor releases the library when a later step returns a
    // failure.
    atlas->library = library;
    for (int weight = 0; weight < 2; ++weight) {
        const std::string file = FindFontFile(weight == 1);
        if (file.empty()) return Failure("fontconfig finds no sans-serif font");
        auto face = std::make_unique<Face>();
        if (FT_New_Face(library, file.c_str(), 0, &face->face))
            return Failure("The font " + file + " does not load");
        FT_Set_Pixel_Sizes(face->face, 0, PIXEL_SIZE);
        // HarfBuzz takes its scale from the face's current size, so the pixel size must be set
        // first. The font holds its own reference to the face.
        face->font = hb_ft_font_create_referenced(face->face);
        atlas->faces[weight] = std::move(face);
    }
    // FreeType gives these in 64ths of a pixel: 2880 becomes 45. The regular face's metrics serve
    // both weights.
    const FT_Size_Metrics& metrics = atlas->faces[0]->face->size->metrics;
    atlas->ascender = float(metrics.ascender) / 64.0f;
    atlas->lineHeight = float(metrics.height) / 64.0f;
    glCreateTextures(GL_TEXTURE_2D, 1, &atlas->texture);
    glTextureStorage2D(atlas->texture, 1, GL_R8, SIDE, SIDE);
    glTextureParameteri(atlas->texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(atlas->texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(atlas->texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(atlas->texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // New texture storage has undefined contents, and linear filtering can reach into the gaps
    // between glyphs, so the whole area starts at zero coverage.
    const std::vector<std::uint8_t> clear(std::size_t(SIDE) * SIDE, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(atlas->texture, 0, 0, 0, SIDE, SIDE, GL_RED, GL_UNSIGNED_BYTE,
                        clear.data());
    return atlas;
}

FontAtlas::~FontAtlas() {
    if (texture) glDeleteTextures(1, &texture);
    // The faces go before the library, since FT_Done_FreeType would destroy them itself and leave
    // their pointers dangling.
    faces[0].reset();
    faces[1].reset();
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
}

std::vector<FontAtlas::ShapedGlyph> FontAtlas::Shape(std::string_view utf8, Weight weight) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(faces[int(weight)]->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ShapedGlyph> shaped(count);
    for (unsigned index = 0; index < count; ++index) {
        // After shaping, codepoint holds a glyph index in this weight's font, no longer a Unicode
        // character.
        shaped[index].glyph = infos[index].codepoint;
        shaped[index].offset = {float(positions[index].x_offset) / 64.0f,
                                float(positions[index].y_offset) / 64.0f};
        shaped[index].advance = float(positions[index].x_advance) / 64.0f;
    }
    hb_buffer_destroy(buffer);
    return shaped;
}

// The reference points into the map: adding glyphs leaves it valid, but a later call that finds
// the atlas full ends it.
const FontAtlas::Glyph& FontAtlas::GlyphOf(unsigned glyph, Weight weight) {
    const auto key = std::make_pair(int(weight), glyph);
    if (auto found = glyphs.find(key); found != glyphs.end()) return found->second;
    Glyph made;
    FT_Face face = faces[int(weight)]->face;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int width = int(bitmap.width), height = int(bitmap.rows);
        if (width > 0 && height > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // One texel stays free after each glyph and row. With the pen at 1000, a glyph 30 wide
            // needs 1031, more than 1024, so it starts the next row.
            if (penX + width + 1 > SIDE) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            if (penY + height + 1 > SIDE) {
                // Full: start over; the glyphs in use come back as they are asked for.
                glyphs.clear();
                ++generation;
                penX = penY = 1;
                rowHeight = 0;
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // FreeType may pad its rows, so the upload steps by the pitch; the setting is put back
            // to 0 afterwards because it is global GL state.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap.pitch);
            glTextureSubImage2D(texture, 0, penX, penY, width, height, GL_RED, GL_UNSIGNED_BYTE,
                                bitmap.buffer);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            made.uvMin = {float(penX) / SIDE, float(penY) / SIDE};
            made.uvMax = {float(penX + width) / SIDE, float(penY + height) / SIDE};
            const float left = float(face->glyph->bitmap_left);
            const float top = float(face->glyph->bitmap_top);
            // The box has y up while the bitmap's first row is its top, so uvMin.y belongs to
            // boxMax.y. A top of 35 and a height of 45 put the lower edge at -10, below the
            // baseline.
            made.boxMin = {left, top - float(height)};
            made.boxMax = {left + float(width), top};
            made.empty = false;
            penX += width + 1;
            rowHeight = std::max(rowHeight, height);
        }
    }
    // Glyphs without pixels, such as a space, or that fail to load are kept too, still marked
    // empty, so they are not loaded again on each request.
    return glyphs.emplace(key, made).first->second;
}

}  // namespace engine::gpu
