#pragma once

#include "engine/core/Routine.h"
#include "engine/net/HttpResponse.h"

#include <optional>
#include <string>
#include <string_view>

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

// Sends a GET of `url` with the bearer header and gives its answer. A missing address gives a
// connection error ("Invalid address") without sending anything. Await it from the routine of the
// component the answer is for: stopping that routine aborts the request.
engine::Routine<engine::net::HttpResponse> Send(std::optional<std::string> url);

// The download-URL lookup: the signed address that the hub gives for a media file at
// `lookupAddress` (MediaDownloadUrl); none, with "WebRequest Error: " + error or "JSON Parse
// Error: " + message logged, when it fails. Never log the address. (Image addresses:
// HubLookup::ImageUrl.)
engine::Routine<std::optional<std::string>> DownloadUrl(std::optional<std::string> lookupAddress);

// The standard failure lines: ": Error: " + error for connection and data-processing errors,
// ": HTTP Error: " + error for an HTTP error, then ": HTTP Error: " + the body.
void LogStandardFailure(const engine::net::HttpResponse& answer);

}  // namespace HubRequests
