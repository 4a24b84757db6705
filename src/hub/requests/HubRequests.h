#pragma once

#include "engine/core/Routine.h"
#include "engine/net/HttpResponse.h"

#include <optional>
#include <string>
#include <string_view>

// What a hub request brought back.
struct HubAnswer {
    // False when no address could be formed (an invalid domain, or an id of "." or ".."):
    // nothing was sent and the outcome is a connection error with the client's "Invalid address".
    bool sent = false;
    engine::net::HttpOutcome outcome = engine::net::HttpOutcome::ConnectionError;
    long status = 0;
    std::string text;   // the answer body
    std::string error;  // the client's error text, on failure

    bool Succeeded() const { return outcome == engine::net::HttpOutcome::Success; }
};

// The hub API: addresses over the hub base URL of Communications::Connection::env, read when the
// address is built, and one send with the bearer header of Communications::Connection::AccessToken.
// Every path segment and query value taken from a record is percent-encoded, so a plain id goes
// out byte for byte and no id can change the address's shape.
namespace HubRequests {

// "https://" + hub label + "." + env + `path`; none for an invalid domain.
std::optional<std::string> HubUrl(std::string_view path);
// One path segment: percent-encoded; none for "." and "..", which would move the path.
std::optional<std::string> Segment(std::string_view value);

// The listings search. `filterType` "All" sends no listingType; `sortBy` is the plain sort
// value ("chronological desc").
std::optional<std::string> ListingsSearchUrl(std::string_view filterType, int page, int limit,
                                             std::string_view sortBy, bool showSandbox);
std::optional<std::string> ListingDetailsUrl(std::string_view listingId);
std::optional<std::string> DigitalThreadsUrl(std::string_view assetId, std::string_view groupId,
                                             int limit);
std::optional<std::string> VersionDetailsUrl(std::string_view assetVersionId,
                                             std::string_view versionLabel,
                                             std::string_view kelbOriginId);
std::optional<std::string> AssetPermissionsUrl(std::string_view assetId, std::string_view groupId);
std::optional<std::string> AppRecordUrl(std::string_view mongoAssetId);
std::optional<std::string> ImageUrlAddress(std::string_view imageId);
enum class DownloadExpiry { Default, OneHour };
std::optional<std::string> MediaDownloadUrl(std::string_view fileId, DownloadExpiry expiry);

// Sends a GET of `url` with the bearer header and fills `answer` when it completes. A missing
// address fills a connection error without sending anything.
engine::Routine<> Send(std::optional<std::string> url, HubAnswer& answer);

// The standard failure lines: ": Error: " + error for connection and data-processing errors,
// ": HTTP Error: " + error for an HTTP error, then ": HTTP Error: " + the body.
void LogStandardFailure(const HubAnswer& answer);

// Reads the one text member `member` of a JSON object answer ("url", "downloadUrl"): none, with
// "JSON Parse Error: " + message logged, when the body is not such an object; "" for null.
std::optional<std::string> ReadAddress(const std::string& body, const char* member);

}  // namespace HubRequests
