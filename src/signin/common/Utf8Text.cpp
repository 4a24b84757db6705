/*
 * Steps through UTF-8 text from lead byte to lead byte to turn character positions into byte
 * offsets for the edits: "aé" has length 2 but 3 bytes, so position 2 is byte offset 3.
 */
#include "src/signin/common/Utf8Text.h"

#include <algorithm>

namespace Utf8Text {
namespace {

// A stray continuation byte (0x80 to 0xBF) counts as a character of its own, so each step moves
// forward by at least one byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

int Length(std::string_view text) {
    int count = 0;
    for (std::size_t index = 0; index < text.size(); ++count) {
        // A sequence cut short at the end counts as one character, and the clamp keeps the index
        // within the text.
        index += std::min(SequenceLength(text[index]), text.size() - index);
    }
    return count;
}

std::size_t ByteOffset(std::string_view text, int position) {
    std::size_t index = 0;
    for (int count = 0; count < position && index < text.size(); ++count) {
        index += std::min(SequenceLength(text[index]), text.size() - index);
    }
    return index;
}

std::string Insert(std::string_view text, int position, std::string_view inserted) {
    std::string result(text);
    result.insert(ByteOffset(text, position), inserted);
    return result;
}

std::string Erase(std::string_view text, int position, int count) {
    std::size_t from = ByteOffset(text, position);
    // Both offsets stop at the end of the text, so a count that runs past it erases just what is
    // there.
    std::size_t to = ByteOffset(text, position + count);
    std::string result(text);
    result.erase(from, to - from);
    return result;
}

}  // namespace Utf8Text
