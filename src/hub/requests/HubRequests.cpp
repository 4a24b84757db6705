/*
 * Builds the hub API's addresses and passes requests on to HubLookup. Builders with ids in the
 * path join fixed text and encoded segments, then put the hub base in front through HubUrl. An
 * address that can't be built is an empty optional, which callers can hand straight to Send
 * without a check of their own. LogStandardFailure writes the log lines for an answer that failed.
 */
#include "src/hub/requests/HubRequests.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/HubLookup.h"
#include "src/signin/connection/SecretRedaction.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Url.h"

#include <nlohmann/json.hpp>

namespace HubRequests {
namespace {

using engine::net::HttpOutcome;

// Joins a base and encoded parts; none when any part is missing.
std::optional<std::string> Join(std::initializer_list<std::optional<std::string>> parts) {
    std::string joined;
    for (const auto& part : parts) {
        // One refused segment voids the whole address, so no request goes out with a gap in its
        // path.
        if (!part) return std::nullopt;
        joined += *part;
    }
    return joined;
}

// Wraps fixed text for Join without encoding it, so its slashes stay separators. Values from a
// record belong in Segment instead.
std::optional<std::string> Literal(std::string_view text) {
    return std::string(text);
}

}  // namespace

std::optional<std::string> HubUrl(std::string_view path) {
    auto base = StudioAddress::HubBaseUrl(Communications::Connection::env);
    if (!base) return std::nullopt;
    return *base + std::string(path);
}

std::optional<std::string> Segment(std::string_view value) {
    // Percent-encoding leaves dots as they are, so these two have to be refused by hand.
    if (value == "." || value == "..") return std::nullopt;
    return engine::net::PercentEncode(value);
}

std::optional<std::string> ListingsSearchUrl(std::string_view filterType, int page, int limit,
                                             std::string_view sortBy, bool showSandbox) {
    // The filter brings its own parameter name: "Model" yields
    // "&filterText=&listingType=Model&page=", while "All" yields "&filterText=&page=". The
    // filterText parameter itself is sent empty either way.
    std::string filterText = filterType == "All"
                                 ? std::string()
                                 : "&listingType=" + engine::net::PercentEncode(filterType);
    return HubUrl(
        "/orvel2-api/listings/search?kelbOriginId=1&includeOrganizations=true&includeTags=true"
        "&searchTerm=&filterText=" +
        filterText + "&page=" + std::to_string(page) + "&limit=" + std::to_string(limit) +
        "&sort=" + engine::net::PercentEncode(sortBy) +
        "&showSandboxListings=" + (showSandbox ? "true" : "false"));
}

std::optional<std::string> ListingDetailsUrl(std::string_view listingId) {
    auto path = Join(
        {Literal("/orvel2-api/listings/details/"), Segment(listingId), Literal("/originId/1")});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> DigitalThreadsUrl(std::string_view assetId, std::string_view groupId,
                                             int limit) {
    // Asset "a1", group "g2" and limit 10 give
    // "/orvel2-api/digital-threads/a1/studioGroup/g2/originId/1/limit/10/offset/0". The offset is
    // fixed, so a larger limit is the only way to get more entries.
    auto path = Join({Literal("/orvel2-api/digital-threads/"), Segment(assetId),
                      Literal("/studioGroup/"), Segment(groupId), Literal("/originId/1/limit/"),
                      Literal(std::to_string(limit)), Literal("/offset/0")});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> VersionDetailsUrl(std::string_view assetVersionId,
                                             std::string_view versionLabel,
                                             std::string_view kelbOriginId) {
    // The origin id comes from the caller here, while the other listing addresses fix it at 1.
    auto path = Join({Literal("/orvel2-api/listings/hub/version-details/"), Segment(assetVersionId),
                      Literal("/version/"), Segment(versionLabel), Literal("/originId/"),
                      Segment(kelbOriginId)});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> AssetPermissionsUrl(std::string_view assetId, std::string_view groupId) {
    auto path = Join({Literal("/orvel2-api/permissions/asset/"), Segment(assetId),
                      Literal("/studioGroup/"), Segment(groupId), Literal("/origin/1")});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> AppRecordUrl(std::string_view mongoAssetId) {
    // A query value can't move the path, so encoding is enough and the dot check of Segment isn't
    // needed.
    return HubUrl("/hub-api/app?appId=" + engine::net::PercentEncode(mongoAssetId));
}

std::optional<std::string> ImageUrlAddress(std::string_view imageId) {
    return HubLookup::ImageUrlAddress(std::string(imageId));
}

std::optional<std::string> MediaDownloadUrl(std::string_view fileId, DownloadExpiry expiry) {
    auto path = Join({Literal("/orvel2-api/media/file/downloadUrl/"), Segment(fileId),
                      Literal(expiry == DownloadExpiry::OneHour ? "?expires=3600" : "")});
    return path ? HubUrl(*path) : std::nullopt;
}

engine::Routine<engine::net::HttpResponse> Send(std::optional<std::string> url) {
    return HubLookup::BearerGet(std::move(url));
}

engine::Routine<std::optional<std::string>> DownloadUrl(std::optional<std::string> lookupAddress) {
    return HubLookup::LookUpAddress(std::move(lookupAddress), "downloadUrl");
}

void LogStandardFailure(const engine::net::HttpResponse& answer) {
    // Only the first line's label depends on the outcome; the body line below has the HTTP label
    // in every case.
    const char* label =
        answer.outcome == HttpOutcome::ProtocolError ? ": HTTP Error: " : ": Error: ";
    engine::log::Error(label + answer.error);
    // The body is text from the server, so it goes through RedactSecrets before it reaches the
    // log.
    engine::log::Error(": HTTP Error: " + RedactSecrets(answer.text));
}

}  // namespace HubRequests
