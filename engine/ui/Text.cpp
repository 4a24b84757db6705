/*
 * Removes rich-text tags to get readable text, and escapes plain strings for use inside rich text.
 * StripTags scans once from left to right and asks TagLength at each '<' whether a known tag
 * starts there; whatever is not a tag is copied unchanged. The state dump uses the stripped text
 * and adds the raw string only when the two differ.
 */
#include "engine/ui/Text.h"

#include "engine/core/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace engine::ui {
namespace {

// The tags the text renderer understands; any other bracketed word is shown as written.
constexpr std::array<std::string_view, 36> KNOWN_TAGS = {
    "align",       "allcaps",     "alpha",       "b",         "br",        "color",
    "cspace",      "font",        "font-weight", "gradient",  "i",         "indent",
    "line-height", "line-indent", "link",        "lowercase", "margin",    "mark",
    "mspace",      "nobr",        "noparse",     "page",      "pos",       "rotate",
    "s",           "size",        "smallcaps",   "space",     "sprite",    "strikethrough",
    "style",       "sub",         "sup",         "u",         "uppercase", "voffset"};

// The length of the tag that starts at `start` ('<'), or 0 when none starts there.
std::size_t TagLength(std::string_view value, std::size_t start) {
    std::size_t close = value.find('>', start + 1);
    if (close == std::string_view::npos) return 0;
    std::string_view inside = value.substr(start + 1, close - start - 1);
    // Another '<' before the '>' means this one is a plain character. In "a < <b>" the first
    // bracket is kept, and the scan then finds the tag on its own.
    if (inside.find('<') != std::string_view::npos) return 0;
    if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
    // Both "<>" and "</>" end up here and stay in the text.
    if (inside.empty()) return 0;
    if (inside.front() == '#') return close - start + 1;  // a colour written as <#ff0000>
    // The name ends at '=' or a space, so "size=40" is looked up as "size". With neither present,
    // find_first_of gives npos and substr takes the whole word.
    std::string name = ToLowerAscii(inside.substr(0, inside.find_first_of("= ")));
    if (std::find(KNOWN_TAGS.begin(), KNOWN_TAGS.end(), name) == KNOWN_TAGS.end()) return 0;
    return close - start + 1;
}

}  // namespace

std::string Text::StripTags(std::string_view value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t index = 0; index < value.size();) {
        if (value[index] == '<') {
            if (std::size_t length = TagLength(value, index)) {
                // The whole tag is compared, in any letter case, so "</br>" is removed without
                // adding a line break.
                if (ToLowerAscii(value.substr(index, length)) == "<br>") plain += '\n';
                index += length;
                continue;
            }
        }
        plain += value[index++];
    }
    return plain;
}

std::string Text::Escape(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char character : value) {
        if (character == '<') {
            // "<b>" becomes "<noparse><</noparse>b>". StripTags turns that back into "<b>": the
            // middle '<' meets another '<' before any '>', so it is kept as a character.
            escaped += "<noparse><</noparse>";
        } else {
            escaped += character;
        }
    }
    return escaped;
}

std::string Text::PlainText() const {
    return richText ? StripTags(text) : text;
}

void Text::DescribeState(nlohmann::json& state) const {
    Graphic::DescribeState(state);
    std::string plain = PlainText();
    state["text"] = plain;
    if (plain != text) state["rawText"] = text;
    state["fontSize"] = fontSize;
}

}  // namespace engine::ui
