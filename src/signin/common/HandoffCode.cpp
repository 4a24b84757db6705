/*
 * Splits a handoff text and checks its domain before returning either part: "example.com:abc:x"
 * gives the domain "example.com" and the code "abc", while "example.com:" gives an empty code.
 */
#include "src/signin/common/HandoffCode.h"

#include "engine/core/AsciiText.h"
#include "engine/net/Url.h"

#include <algorithm>

std::optional<HandoffCode> HandoffCode::Read(std::string_view text,
                                             const std::vector<std::string>& trustedDomains) {
    auto first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view domain = text.substr(0, first);
    std::string_view rest = text.substr(first + 1);
    // Without a second ":" find returns npos, and substr then takes the whole rest.
    std::string_view code = rest.substr(0, rest.find(':'));
    if (!engine::net::IsValidHostName(domain)) return std::nullopt;
    if (!trustedDomains.empty()) {
        std::string lowered = engine::ToLowerAscii(domain);
        bool trusted = std::any_of(
            trustedDomains.begin(), trustedDomains.end(),
            [&](const std::string& entry) { return engine::ToLowerAscii(entry) == lowered; });
        if (!trusted) return std::nullopt;
    }
    // The domain keeps the case it came in; the lowered form serves the comparison only.
    return HandoffCode{std::string(domain), std::string(code)};
}
