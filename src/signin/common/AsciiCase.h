#pragma once

#include <string>
#include <string_view>

// Casing of domains and key labels. Only ASCII letters change: a locale's rules (a dotted or
// dotless i, say) must never turn a typed domain into another host.
namespace AsciiCase {

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

}  // namespace AsciiCase
