// Addresses and host names come from answers, settings and spawn records. Besides never
// crashing, what the parser accepts must print back to itself, and whatever the builder gives
// must be an https address the parser accepts on the host it was given.
#include "engine/core/Assert.h"
#include "engine/net/Url.h"
#include "engine/net/UrlBuilder.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace engine::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto url = ParseHttpUrl(text)) {
        const auto again = ParseHttpUrl(url->ToString());
        ENGINE_ASSERT(again && again->ToString() == url->ToString(),
                      "a parsed address prints back to itself");
        ENGINE_ASSERT(HostOf(text) == url->host, "HostOf agrees with the parser");
    }

    // The input as host, path segment, query name and query value, one per line.
    std::string_view parts[4];
    std::string_view rest = text;
    for (std::string_view& part : parts) {
        const std::size_t end = rest.find('\n');
        part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const bool validHost = IsValidHostName(parts[0]);
    if (const auto built =
            UrlBuilder::Https(parts[0]).Segment(parts[1]).Query(parts[2], parts[3]).Build()) {
        ENGINE_ASSERT(validHost, "the builder refuses a host that is no host name");
        std::string host(parts[0]);
        for (char& character : host) character = char(std::tolower((unsigned char)character));
        const auto parsed = ParseHttpUrl(*built);
        // The parser prints a canonical form (host in lower case, "/" before a bare query), so
        // the built text itself need not match it.
        ENGINE_ASSERT(
            parsed && parsed->scheme == "https" && parsed->host == host && !parsed->explicitPort,
            "a built address parses back on its own host");
    }
    (void)EncodePathSegment(parts[1]);
    (void)ServiceBaseUrl(parts[0], parts[1]);
    (void)IsLoopbackHost(parts[0]);
    return 0;
}
