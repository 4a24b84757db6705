#include "src/hub/requests/HubRequests.h"

#include "src/signin/connection/Communications.h"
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
        if (!part) return std::nullopt;
        joined += *part;
    }
    return joined;
}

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
    if (value == "." || value == "..") return std::nullopt;
    return engine::net::PercentEncode(value);
}

std::optional<std::string> ListingsSearchUrl(std::string_view filterType, int page, int limit,
                                             std::string_view sortBy, bool showSandbox) {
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
    auto path = Join({Literal("/orvel2-api/digital-threads/"), Segment(assetId),
                      Literal("/studioGroup/"), Segment(groupId), Literal("/originId/1/limit/"),
                      Literal(std::to_string(limit)), Literal("/offset/0")});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> VersionDetailsUrl(std::string_view assetVersionId,
                                             std::string_view versionLabel,
                                             std::string_view kelbOriginId) {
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
    return HubUrl("/hub-api/app?appId=" + engine::net::PercentEncode(mongoAssetId));
}

std::optional<std::string> ImageUrlAddress(std::string_view imageId) {
    auto path = Join({Literal("/orvel2-api/media/image/imageURL/"), Segment(imageId)});
    return path ? HubUrl(*path) : std::nullopt;
}

std::optional<std::string> MediaDownloadUrl(std::string_view fileId, DownloadExpiry expiry) {
    auto path = Join({Literal("/orvel2-api/media/file/downloadUrl/"), Segment(fileId),
                      Literal(expiry == DownloadExpiry::OneHour ? "?expires=3600" : "")});
    return path ? HubUrl(*path) : std::nullopt;
}

engine::Routine<> Send(std::optional<std::string> url, HubAnswer& answer) {
    if (!url) {
        answer = {};
        answer.error = std::string(engine::net::http_error::INVALID_ADDRESS);
        co_return;
    }
    auto request = engine::net::HttpRequest::Get(*url);
    request.headers.push_back(
        {"Authorization", "Bearer " + Communications::Connection::AccessToken});
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(std::move(request));
    co_await operation;
    const engine::net::HttpResponse& response = operation.Response();
    answer.sent = true;
    answer.outcome = response.outcome;
    answer.status = response.status;
    answer.text = response.text;
    answer.error = response.error;
}

void LogStandardFailure(const HubAnswer& answer) {
    const char* label =
        answer.outcome == HttpOutcome::ProtocolError ? ": HTTP Error: " : ": Error: ";
    engine::log::Error(label + answer.error);
    engine::log::Error(": HTTP Error: " + RedactSecrets(answer.text));
}

std::optional<std::string> ReadAddress(const std::string& body, const char* member) {
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::log::Error("JSON Parse Error: the answer is not a JSON object");
        return std::nullopt;
    }
    auto found = parsed.find(member);
    if (found == parsed.end()) {
        engine::log::Error(std::string("JSON Parse Error: the answer has no \"") + member + "\"");
        return std::nullopt;
    }
    if (found->is_null()) return std::string();
    if (!found->is_string()) {
        engine::log::Error(std::string("JSON Parse Error: \"") + member + "\" is not text");
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace HubRequests
