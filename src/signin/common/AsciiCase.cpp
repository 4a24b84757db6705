/*
 * Shifts letters between the ranges 'A' to 'Z' and 'a' to 'z'; every other byte, including those
 * of multi-byte UTF-8 characters, stays as it is, so the length never changes.
 */
#include "src/signin/common/AsciiCase.h"

namespace AsciiCase {

std::string ToLower(std::string_view text) {
    std::string result(text);
    for (char& character : result) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return result;
}

std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& character : result) {
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    }
    return result;
}

}  // namespace AsciiCase
