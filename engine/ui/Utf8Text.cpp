#include "engine/ui/Utf8Text.h"

#include <algorithm>

namespace engine::ui::Utf8Text {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The bytes of the character that starts at `index`, cut at the end of the text.
std::size_t CharacterBytes(std::string_view text, std::size_t index) {
    return std::min(SequenceLength(static_cast<unsigned char>(text[index])), text.size() - index);
}

}  // namespace

int Length(std::string_view text) {
    int count = 0;
    for (std::size_t index = 0; index < text.size(); ++count) index += CharacterBytes(text, index);
    return count;
}

std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t index = 0; index < text.size();) {
        std::size_t length = CharacterBytes(text, index);
        characters.push_back(text.substr(index, length));
        index += length;
    }
    return characters;
}

std::size_t ByteOffset(std::string_view text, int position) {
    std::size_t index = 0;
    for (int count = 0; count < position && index < text.size(); ++count)
        index += CharacterBytes(text, index);
    return index;
}

std::string Insert(std::string_view text, int position, std::string_view inserted) {
    std::string result(text);
    result.insert(ByteOffset(text, position), inserted);
    return result;
}

std::string Erase(std::string_view text, int position, int count) {
    std::size_t from = ByteOffset(text, position);
    std::size_t to = ByteOffset(text, position + count);
    std::string result(text);
    result.erase(from, to - from);
    return result;
}

}  // namespace engine::ui::Utf8Text
