#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

// Builds an https address from checked parts:
//   UrlBuilder::Https(host).Path("/api/v1/items").Segment(id).Query("q", text).Build()
// Build() gives nothing when the host is not a host name or a segment was refused, so outside
// input can never reshape the address.
class UrlBuilder {
public:
    static UrlBuilder Https(std::string_view host);

    // Appends a literal path (trusted text such as an endpoint table entry) as given, which may
    // carry its own "?query"; a missing leading "/" is added.
    UrlBuilder& Path(std::string_view literalPath);
    // Appends "/" + the percent-encoded value; "", "." and ".." make Build() fail.
    UrlBuilder& Segment(std::string_view value);
    // Appends "?name=value" or "&name=value", both percent-encoded.
    UrlBuilder& Query(std::string_view name, std::string_view value);

    std::optional<std::string> Build() const;

private:
    explicit UrlBuilder(std::string_view host);

    std::string host;
    std::string path;
    std::string query;
    bool pathHasQuery = false;
    bool refused = false;
};

}  // namespace engine::net
