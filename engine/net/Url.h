#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

// An absolute http(s) address taken apart by ParseHttpUrl. Every part is already checked, so
// ToString() gives back exactly what was checked (scheme and host lower-cased, fragment dropped).
struct HttpUrl {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower-cased; an IPv6 literal without its brackets
    int port = 0;        // the explicit port, or the scheme's default (80, 443)
    bool explicitPort = false;
    std::string target;  // path and query, starting with "/" (a bare authority gives "/")

    bool IsIpv6Literal() const;
    std::string Authority() const;  // host (bracketed for IPv6) and ":port" when explicit
    std::string ToString() const;
};

// True for a DNS host name: dot-separated labels of ASCII letters, digits and hyphens, each 1 to
// 63 characters and neither starting nor ending with a hyphen, at most 253 characters in all.
// Anything else ("@", "/", ":", "%", spaces, empty labels, a trailing dot, non-ASCII) is refused.
bool IsValidHostName(std::string_view host);

// Percent-encodes everything except the unreserved characters A-Z a-z 0-9 - . _ ~, with upper-case
// hex digits; for one path segment or one query name or value.
std::string PercentEncode(std::string_view value);

// PercentEncode for a path segment; refuses "", "." and "..", which would change the path's shape.
std::optional<std::string> EncodePathSegment(std::string_view value);

// "https://" + label + "." + domain, only when label.domain is a valid host name.
std::optional<std::string> ServiceBaseUrl(std::string_view label, std::string_view domain);

// Parses an absolute "http://" or "https://" address. Refuses user information ("user@"),
// hosts that are neither host names nor IP literals, bad ports, and any space, control or
// non-ASCII byte (callers percent-encode those).
std::optional<HttpUrl> ParseHttpUrl(std::string_view url);

// The lower-cased host of an absolute http(s) address (an IPv6 literal without brackets).
std::optional<std::string> HostOf(std::string_view url);

// True for an IPv4 address in dotted-quad form or an IPv6 literal: hosts that need no lookup.
bool IsIpLiteral(std::string_view host);

// True for "localhost", 127.0.0.0/8 in dotted-quad form and ::1.
bool IsLoopbackHost(std::string_view host);

}  // namespace engine::net
