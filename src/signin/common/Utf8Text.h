#pragma once

#include <string>
#include <string_view>

// Editing a field's text by character positions (Unicode code points), as the input field
// counts them.
namespace Utf8Text {

int Length(std::string_view text);
// The byte offset of the character at `position` (the end for positions past it).
std::size_t ByteOffset(std::string_view text, int position);
std::string Insert(std::string_view text, int position, std::string_view inserted);
std::string Erase(std::string_view text, int position, int count);

}  // namespace Utf8Text
