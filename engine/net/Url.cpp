/*
 * Takes absolute http(s) addresses apart into checked pieces and puts new ones together from
 * checked pieces. ParseHttpUrl refuses bad bytes first, then cuts off scheme, authority and target
 * in that order, checking each piece before storing it in the HttpUrl. The functions share no
 * state and answer refused input with an empty optional or false. Character classes are plain
 * ASCII ranges, so the locale has no effect.
 */
#include "engine/net/Url.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <charconv>

namespace engine::net {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Only the characters of hex IPv6 forms, including an embedded IPv4 tail; zone ids ("%eth0")
// are refused since they name a local interface.
bool IsPlausibleIpv6(std::string_view text) {
    if (text.empty() || text.size() > 45 || text.find(':') == std::string_view::npos) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
}

std::optional<int> ParseDottedQuadFirstOctet(std::string_view host) {
    int parts = 0;
    int first = -1;
    std::size_t start = 0;
    // The bound includes host.size() so that a trailing dot yields one more, empty part, which is
    // refused.
    while (start <= host.size()) {
        std::size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        std::string_view part = host.substr(start, end - start);
        // Three digits at most keep the value under 1000, so the from_chars below cannot fail and
        // its result needs no check.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), IsAsciiDigit)) {
            return std::nullopt;
        }
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255) {
            return std::nullopt;
        }
        if (parts == 0) {
            first = value;
        }
        ++parts;
        start = end + 1;
        if (end == host.size()) {
            break;
        }
    }
    return parts == 4 ? std::optional<int>(first) : std::nullopt;
}

}  // namespace

bool HttpUrl::IsIpv6Literal() const {
    // A parsed host name can't contain a colon, and the port is stored apart, so a colon means
    // IPv6.
    return host.find(':') != std::string::npos;
}

std::string HttpUrl::Authority() const {
    std::string result = IsIpv6Literal() ? "[" + host + "]" : host;
    if (explicitPort) {
        result += ":" + std::to_string(port);
    }
    return result;
}

std::string HttpUrl::ToString() const {
    return scheme + "://" + Authority() + target;
}

bool IsValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        std::string_view label = host.substr(start, end - start);
        // The empty test must stay first, as front() and back() are undefined on an empty label.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-') {
                return false;
            }
        }
        if (end == host.size()) {
            return true;
        }
        start = end + 1;
    }
}

std::string PercentEncode(std::string_view value) {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        if (IsUnreserved(c)) {
            result += c;
        } else {
            // char may be signed; without the cast a byte such as 0xC3 could shift to a negative
            // index. Here it gives digits 12 and 3, "%C3".
            auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += HEX_DIGITS[byte >> 4];
            result += HEX_DIGITS[byte & 0x0F];
        }
    }
    return result;
}

std::optional<std::string> EncodePathSegment(std::string_view value) {
    // Dots are unreserved, so PercentEncode would leave ".." as it is and it would still mean the
    // parent folder.
    if (value.empty() || value == "." || value == "..") {
        return std::nullopt;
    }
    return PercentEncode(value);
}

std::optional<std::string> ServiceBaseUrl(std::string_view label, std::string_view domain) {
    std::string host = std::string(label) + "." + std::string(domain);
    // The joined name is checked rather than its parts, so the 253-character limit covers both
    // together.
    if (label.empty() || domain.empty() || !IsValidHostName(host)) {
        return std::nullopt;
    }
    return "https://" + host;
}

std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        // Some URL parsers read a backslash as "/", which would end the host at another place than
        // here.
        if (byte <= 0x20 || byte >= 0x7F || c == '\\') {
            return std::nullopt;
        }
    }
    HttpUrl result;
    std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    result.scheme = ToLowerAscii(url.substr(0, schemeEnd));
    if (result.scheme != "http" && result.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view remainder =
        authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }

    std::string_view portText;
    bool hasPort = false;
    // Brackets are handled before looking for a port, because the literal's own colons would be
    // taken for the port separator.
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view literal = authority.substr(1, close - 1);
        if (!IsPlausibleIpv6(literal)) {
            return std::nullopt;
        }
        result.host = ToLowerAscii(literal);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        // Cutting at the first colon leaves any further one in the port text, where the digit
        // check refuses it: "a:1:2" gives "1:2".
        std::size_t colon = authority.find(':');
        std::string_view host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
        if (!IsValidHostName(host)) {
            return std::nullopt;
        }
        result.host = ToLowerAscii(host);
    }

    if (hasPort) {
        // Five digits reach at most 99999, which fits an int, so only the range is left to check.
        // A bare "a:" is refused, not given the default port.
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), IsAsciiDigit)) {
            return std::nullopt;
        }
        std::from_chars(portText.data(), portText.data() + portText.size(), result.port);
        if (result.port < 1 || result.port > 65535) {
            return std::nullopt;
        }
        result.explicitPort = true;
    } else {
        result.port = result.scheme == "https" ? 443 : 80;
    }

    // With the fragment cut off, "?q=1" becomes "/?q=1" and "#top" becomes "/".
    std::string_view target = remainder.substr(0, remainder.find('#'));
    if (target.empty() || target.front() != '/') {
        result.target = "/" + std::string(target);
    } else {
        result.target = std::string(target);
    }
    return result;
}

std::optional<std::string> HostOf(std::string_view url) {
    std::optional<HttpUrl> parsed = ParseHttpUrl(url);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->host;
}

bool IsIpLiteral(std::string_view host) {
    return ParseDottedQuadFirstOctet(host).has_value() || IsPlausibleIpv6(host);
}

bool IsLoopbackHost(std::string_view host) {
    std::string lowered = ToLowerAscii(host);
    if (lowered == "localhost" || lowered == "::1" || lowered == "0:0:0:0:0:0:0:1") {
        return true;
    }
    std::optional<int> firstOctet = ParseDottedQuadFirstOctet(lowered);
    return firstOctet && *firstOctet == 127;
}

}  // namespace engine::net
