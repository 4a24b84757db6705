#pragma once

#include "engine/gpu/FontAtlas.h"
#include "engine/ui/Color.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine::gpu {

// One glyph of a laid-out text: its box in the text's rectangle space (y up) and atlas region.
struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    ui::Color color;
};

// Lays a text out in its rectangle: words wrap at its width, lines follow its alignment, and the
// rich-text tags the app uses apply: <b>, <color=#RRGGBB[AA]> or a colour name, <alpha=#AA>,
// <size=N> (or N%), <pos=N%> (the pen moves to that fraction of the width), <br> and
// <noparse>; other known tags are left out, unknown ones are text.
std::vector<GlyphQuad> LayOutText(const ui::Text& text, const ui::Rect& rect, FontAtlas& atlas);

}  // namespace engine::gpu
