/*
 * Turns a label's text, with its rich-text tags, into coloured glyph quads placed inside a
 * rectangle. Parse first cuts the text into pieces of one style, line breaks and pen moves,
 * keeping stacks of colours and sizes for the closing tags. LayOutText then shapes the pieces word
 * by word, wrapping at the right edge, with the first baseline at 0 and later ones below it. Only
 * when the width of each line and the total height are known are the quads shifted to the label's
 * alignment.
 */
#include "engine/gpu/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace engine::gpu {
namespace {

struct Style {
    ui::Color color;
    float size = 36.0f;
    bool bold = false;
};

// Works byte by byte and keeps the length, so a position found in the lowered text also holds in
// the original. The cast is needed because std::tolower is undefined for a negative char.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& character : lower)
        character = char(std::tolower(static_cast<unsigned char>(character)));
    return lower;
}

// Takes a name in either case, or # with 3, 4, 6 or 8 hex digits, with or without double quotes.
// Anything else gives nullopt, and the caller then leaves the style alone.
std::optional<ui::Color> ParseColor(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    static const std::pair<const char*, ui::Color> NAMED[] = {
        {"black", ui::Color::Black()}, {"white", ui::Color::White()},
        {"red", {1, 0, 0, 1}},         {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}},   {"purple", {0.63f, 0.13f, 0.94f, 1}},
    };
    for (const auto& [name, color] : NAMED) {
        if (Lower(value) == name) return color;
    }
    if (value.empty() || value.front() != '#') return std::nullopt;
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8 && value.size() != 3 && value.size() != 4)
        return std::nullopt;
    std::string digits(value);
    // Short forms double each digit: f80 becomes ff8800.
    if (digits.size() <= 4) {
        std::string wide;
        for (char digit : digits) wide += std::string(2, digit);
        digits = wide;
    }
    // The last byte starts at 255, so a colour without alpha digits is opaque.
    unsigned bytes[4] = {0, 0, 0, 255};
    for (std::size_t index = 0; index * 2 < digits.size(); ++index) {
        auto [end, error] = std::from_chars(digits.data() + index * 2,
                                            digits.data() + index * 2 + 2, bytes[index], 16);
        // Checking the end as well refuses a pair such as 1g, where from_chars would read the 1
        // and stop without an error.
        if (error != std::errc() || end != digits.data() + index * 2 + 2) return std::nullopt;
    }
    ui::Color color = ui::Color::FromBytes(std::uint8_t(bytes[0]), std::uint8_t(bytes[1]),
                                           std::uint8_t(bytes[2]), std::uint8_t(bytes[3]));
    return color;
}

// Reads 50% as 50 with percent set, and leaves the scaling to the caller, who knows what it is a
// part of. The whole value has to be a number, so 12px gives nullopt.
std::optional<float> ParseNumber(std::string_view value, bool& percent) {
    percent = !value.empty() && value.back() == '%';
    if (percent) value.remove_suffix(1);
    if (value.size() >= 2 && value.substr(value.size() - 2) == "em") value.remove_suffix(2);
    float number = 0.0f;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return number;
}

// One piece of the text in one style, or a command (a line break, a pen move).
struct Piece {
    enum class Kind { Text, Break, Position } kind = Kind::Text;
    std::string text;
    Style style;
    float position = 0.0f;  // a fraction of the width
};

// Walks the text once, changing the current style at tags and adding text in that style. A closing
// colour or size tag with nothing on its stack is skipped.
std::vector<Piece> Parse(const ui::Text& label) {
    std::vector<Piece> pieces;
    Style style{label.color, label.fontSize, false};
    std::vector<ui::Color> colors;
    std::vector<float> sizes;
    auto add = [&](std::string_view text) {
        if (text.empty()) return;
        // Text arrives a byte at a time and joins the last piece as long as the style is the same.
        // This puts the bytes of a UTF-8 character back together and lets whole words reach the
        // shaper.
        if (pieces.empty() || pieces.back().kind != Piece::Kind::Text ||
            pieces.back().style.color != style.color || pieces.back().style.size != style.size ||
            pieces.back().style.bold != style.bold) {
            pieces.push_back({Piece::Kind::Text, "", style});
        }
        pieces.back().text += text;
    };
    const std::string_view text = label.text;
    for (std::size_t index = 0; index < text.size();) {
        const char character = text[index];
        if (character == '\n') {
            pieces.push_back({Piece::Kind::Break});
            ++index;
            continue;
        }
        if (character != '<' || !label.richText) {
            add(text.substr(index, 1));
            ++index;
            continue;
        }
        const std::size_t close = text.find('>', index + 1);
        const std::string_view inside =
            close == std::string_view::npos ? "" : text.substr(index + 1, close - index - 1);
        // StripTags decides what counts as a tag: if it hands the bracketed part back unchanged,
        // the part is text. Only the bracket is consumed then, so a real tag further on is still
        // found.
        if (close == std::string_view::npos || inside.find('<') != std::string_view::npos ||
            ui::Text::StripTags(text.substr(index, close - index + 1)) ==
                text.substr(index, close - index + 1)) {
            add("<");  // not a tag: the bracket is text
            ++index;
            continue;
        }
        const std::size_t equals = inside.find('=');
        const std::string name = Lower(inside.substr(0, equals));
        const std::string_view value =
            equals == std::string_view::npos ? "" : inside.substr(equals + 1);
        index = close + 1;
        bool percent = false;
        if (name == "noparse") {
            // The closing tag is looked for in lower case from the current position. If there is
            // none, the rest of the text is taken as it stands.
            const std::size_t end = Lower(text.substr(index)).find("</noparse>");
            const std::size_t stop = end == std::string::npos ? text.size() : index + end;
            add(text.substr(index, stop - index));
            // Ten is the length of the closing tag.
            index = end == std::string::npos ? text.size() : stop + 10;
        } else if (name == "br") {
            pieces.push_back({Piece::Kind::Break});
        } else if (name == "b") {
            style.bold = true;
        } else if (name == "/b") {
            style.bold = false;
        } else if (name == "color") {
            if (auto color = ParseColor(value)) {
                colors.push_back(style.color);
                style.color = *color;
                // The label's own alpha still applies, so fading the label fades its coloured
                // words too: an alpha of 0.5 in the tag and 0.5 in the label give 0.25.
                style.color.a *= label.color.a;
            }
        } else if (name == "/color" && !colors.empty()) {
            style.color = colors.back();
            colors.pop_back();
        } else if (name == "alpha") {
            // The first character of the value, the #, is dropped and the rest becomes the alpha
            // digits of a white: #80 is read as #FFFFFF80, about 0.5. Only the alpha is taken from
            // it.
            if (auto color =
                    ParseColor("#FFFFFF" + std::string(value.substr(value.empty() ? 0 : 1))))
                style.color.a = color->a;
        } else if (name == "size") {
            if (auto size = ParseNumber(value, percent)) {
                sizes.push_back(style.size);
                // A percentage is of the label's font size, not of the size around the tag: 50% in
                // a label of 36 is 18, however deeply it is nested.
                style.size = percent ? label.fontSize * *size / 100.0f : *size;
            }
        } else if (name == "/size" && !sizes.empty()) {
            style.size = sizes.back();
            sizes.pop_back();
        } else if (name == "pos") {
            if (auto position = ParseNumber(value, percent)) {
                Piece move{Piece::Kind::Position};
                // The sign carries the unit: 25% is stored as 0.25, a fraction of the width, and a
                // plain 120 as -120, a distance. LayOutText tells them apart by the sign.
                move.position = percent ? *position / 100.0f : -*position;
                pieces.push_back(move);
            }
        }
    }
    return pieces;
}

}  // namespace

// Places glyphs from the left edge at x 0 and moves each line as a whole at the end. Each Line
// remembers the index of its first quad, so the quads must stay in the order in which they were
// added.
std::vector<GlyphQuad> LayOutText(const ui::Text& label, const ui::Rect& rect, FontAtlas& atlas) {
    std::vector<GlyphQuad> quads;
    struct Line {
        std::size_t first = 0;
        float width = 0.0f;
        float height = 0.0f;
    };
    std::vector<Line> lines{{0, 0.0f, 0.0f}};
    float penX = 0.0f;
    float baseline = 0.0f;  // of the line under way, going down from 0
    const float unitsPerPixel = 1.0f / float(FontAtlas::PIXEL_SIZE);
    auto newLine = [&](float size) {
        Line& line = lines.back();
        // A line without text still takes up room, with the height of the given size; otherwise
        // two breaks in a row would fall together.
        if (line.height == 0.0f) line.height = size * atlas.LineHeight() * unitsPerPixel;
        baseline -= line.height;
        lines.push_back({quads.size(), 0.0f, 0.0f});
        penX = 0.0f;
    };
    for (const Piece& piece : Parse(label)) {
        if (piece.kind == Piece::Kind::Break) {
            newLine(label.fontSize);
            continue;
        }
        if (piece.kind == Piece::Kind::Position) {
            penX = piece.position >= 0.0f ? piece.position * rect.width : -piece.position;
            continue;
        }
        const float scale = piece.style.size * unitsPerPixel;
        const auto weight = piece.style.bold ? FontAtlas::Weight::Bold : FontAtlas::Weight::Regular;
        // Word by word, so that a word that passes the right edge starts the next line.
        std::size_t start = 0;
        while (start < piece.text.size()) {
            std::size_t end = piece.text.find(' ', start);
            // The space stays with the word before it: "one two" gives "one " and "two".
            end = end == std::string::npos ? piece.text.size() : end + 1;
            const std::string_view word = std::string_view(piece.text).substr(start, end - start);
            start = end;
            const auto shaped = atlas.Shape(word, weight);
            float width = 0.0f;
            for (const auto& glyph : shaped) width += glyph.advance * scale;
            float inkWidth = width;
            // A space at the end may hang over the edge. With the pen at 80 in a width of 100, a
            // word of 20 and its space of 8 still fit, as only the 20 counts.
            if (word.back() == ' ' && !shaped.empty()) inkWidth -= shaped.back().advance * scale;
            // A word at the start of a line is never wrapped, so one wider than the rectangle runs
            // over the edge instead of leaving an empty line. The half unit allows for rounding.
            if (penX > 0.0f && penX + inkWidth > rect.width + 0.5f) newLine(piece.style.size);
            Line& line = lines.back();
            line.height =
                std::max(line.height, piece.style.size * atlas.LineHeight() * unitsPerPixel);
            for (const auto& shapedGlyph : shaped) {
                const FontAtlas::Glyph& glyph = atlas.GlyphOf(shapedGlyph.glyph, weight);
                // A glyph without ink, such as a space, gets no quad but still moves the pen.
                if (!glyph.empty) {
                    const glm::vec2 pen(penX + shapedGlyph.offset.x * scale,
                                        baseline + shapedGlyph.offset.y * scale);
                    quads.push_back({pen + glyph.boxMin * scale, pen + glyph.boxMax * scale,
                                     glyph.uvMin, glyph.uvMax, piece.style.color});
                }
                penX += shapedGlyph.advance * scale;
            }
            // The trailing space is left out so that centred and right-aligned lines sit by their
            // ink. The maximum is kept because a pen move may have gone back to the left.
            line.width = std::max(line.width, penX - (word.back() == ' ' && !shaped.empty()
                                                          ? shaped.back().advance * scale
                                                          : 0.0f));
        }
    }
    if (lines.back().height == 0.0f)
        lines.back().height = label.fontSize * atlas.LineHeight() * unitsPerPixel;

    // Baselines so far run down from 0 with each line's height below the line; the first line's
    // baseline sits one ascender below the top.
    float total = 0.0f;
    for (const Line& line : lines) total += line.height;
    const int alignment = static_cast<int>(label.alignment);
    // The nine alignments count row by row from the top left: 5 gives column 2 and row 1, the
    // right edge at middle height.
    const int column = alignment % 3, row = alignment / 3;
    const float ascent = label.fontSize * atlas.Ascender() * unitsPerPixel;
    float top = rect.y + rect.height;
    // Y goes up, so the top lies above the middle by half the text: a rectangle from 0 to 100 with
    // 40 of text puts it at 70, and the text reaches down to 30.
    if (row == 1) top = rect.y + rect.height * 0.5f + total * 0.5f;
    if (row == 2) top = rect.y + total;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // A line's quads end where the next line's begin, and the last line takes the rest. An
        // empty line has an empty range.
        const std::size_t end = index + 1 < lines.size() ? lines[index + 1].first : quads.size();
        float shift = rect.x;
        if (column == 1) shift = rect.x + (rect.width - lines[index].width) * 0.5f;
        if (column == 2) shift = rect.x + rect.width - lines[index].width;
        for (std::size_t quad = lines[index].first; quad < end; ++quad) {
            // Both corners move by the same amount, which keeps the glyph's size. Subtracting the
            // ascent brings the first baseline from the top edge down to where the letters hang
            // below it.
            quads[quad].min += glm::vec2(shift, top - ascent);
            quads[quad].max += glm::vec2(shift, top - ascent);
        }
    }
    return quads;
}

}  // namespace engine::gpu
