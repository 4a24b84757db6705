/*
 * Collects path and query in separate strings and joins them to the host in Build(). A refused
 * step doesn't break the chain: it sets a flag that no later call clears, and Build() then gives
 * nothing. Path text has to be added before the first Query().
 */
#include "engine/net/UrlBuilder.h"

#include "engine/net/Url.h"

namespace engine::net {

UrlBuilder::UrlBuilder(std::string_view host) : host(host), refused(!IsValidHostName(host)) {}

UrlBuilder UrlBuilder::Https(std::string_view host) {
    return UrlBuilder(host);
}

UrlBuilder& UrlBuilder::Path(std::string_view literalPath) {
    if (literalPath.empty()) {
        return *this;
    }
    // A path after a query, or a query given both ways, would put text where it does not belong.
    if (pathHasQuery || !query.empty()) {
        refused = true;
        return *this;
    }
    if (literalPath.front() != '/' && literalPath.front() != '?') {
        path += '/';
    }
    path += literalPath;
    // Remembered so that later path text is refused and Query() goes on with "&": "/a?x=1"
    // followed by q=2 gives "/a?x=1&q=2".
    pathHasQuery = literalPath.find('?') != std::string_view::npos;
    return *this;
}

UrlBuilder& UrlBuilder::Segment(std::string_view value) {
    std::optional<std::string> encoded = EncodePathSegment(value);
    if (!encoded || pathHasQuery || !query.empty()) {
        refused = true;
        return *this;
    }
    path += '/';
    path += *encoded;
    return *this;
}

UrlBuilder& UrlBuilder::Query(std::string_view name, std::string_view value) {
    query += (query.empty() && !pathHasQuery) ? '?' : '&';
    query += PercentEncode(name);
    query += '=';
    query += PercentEncode(value);
    return *this;
}

std::optional<std::string> UrlBuilder::Build() const {
    if (refused) {
        return std::nullopt;
    }
    return "https://" + host + path + query;
}

}  // namespace engine::net
