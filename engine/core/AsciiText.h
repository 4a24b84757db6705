#pragma once

#include <string>
#include <string_view>

// Casing that changes ASCII letters only, whatever the locale: host names, header names, JSON
// keys and labels must never turn into other text under a locale's rules.
namespace engine {

constexpr char ToLowerAscii(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

constexpr char ToUpperAscii(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

inline std::string ToLowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& character : lowered) character = ToLowerAscii(character);
    return lowered;
}

inline std::string ToUpperAscii(std::string_view text) {
    std::string raised(text);
    for (char& character : raised) character = ToUpperAscii(character);
    return raised;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (ToLowerAscii(left[index]) != ToLowerAscii(right[index])) return false;
    }
    return true;
}

}  // namespace engine
