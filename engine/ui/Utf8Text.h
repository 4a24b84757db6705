#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Positions in text by character (Unicode code point), as the input field and the keyboards
// count them, over UTF-8 bytes. A stray byte that starts no sequence counts as one character,
// and a sequence cut short by the end of the text as one character too.
namespace engine::ui::Utf8Text {

// The number of characters.
int Length(std::string_view text);
// The text split into characters, each as its UTF-8 bytes.
std::vector<std::string_view> Characters(std::string_view text);
// The byte offset of the character at `position` (the end for positions past it).
std::size_t ByteOffset(std::string_view text, int position);
// `text` with `inserted` before the character at `position`.
std::string Insert(std::string_view text, int position, std::string_view inserted);
// `text` without the `count` characters from `position` on.
std::string Erase(std::string_view text, int position, int count);

}  // namespace engine::ui::Utf8Text
