#pragma once

#include "engine/core/Routine.h"
#include "engine/net/HttpResponse.h"

#include <optional>
#include <string>

// The tokens of a token answer; an absent key or JSON null reads as empty text.
struct TokenAnswer {
    std::string access_token;
    std::string refresh_token;
    std::string appId;
    std::string listingId;
    std::string packageName;
};

// The studio sign-in API: each routine sends one request over the studio base URL, with the
// path from ORVELSyncDevice::apiReference read when the address is built, logs its outcome as
// the platform's operators expect, and gives the answer. A domain that forms no valid address
// gives an answer that was not sent (one line logged). Await them from the sign-in component's
// routines, so that stopping those aborts the request. Request bodies and token answers are
// never logged.
namespace StudioRequests {

// POST getCode {"client_id"} to the domain being signed in to.
engine::Routine<engine::net::HttpResponse> DeviceAuthorize(std::string domain,
                                                           std::string clientId);
// One poll: POST getToken {"client_id", "grant_type", "device_code"}.
engine::Routine<engine::net::HttpResponse> DeviceToken(std::string domain, std::string clientId,
                                                       std::string deviceCode);
// POST usePin {"client_id", "grant_type", "refresh_token", "user_pin"} to the stored domain.
engine::Routine<engine::net::HttpResponse> RefreshWithPin(std::string domain, std::string clientId,
                                                          std::string refreshToken,
                                                          std::string pin);
// POST useHandoff {"code", "client_id", "client_secret", "grant_type"} to the handoff's domain.
engine::Routine<engine::net::HttpResponse> HandoffComplete(std::string domain, std::string code,
                                                           std::string clientId,
                                                           std::string clientSecret);
// GET getProfile of Communications::Connection::env with the bearer token.
engine::Routine<engine::net::HttpResponse> UserProfile(std::string accessToken);
// GET getImage + "/" + imageKey of Communications::Connection::env with the bearer token.
engine::Routine<engine::net::HttpResponse> DeveloperImage(std::string accessToken,
                                                          std::string imageKey);

inline constexpr const char* DEVICE_CODE_GRANT = "urn:ietf:params:grant-type:device_code";

// The token keys of a success body; none when it is not a JSON object.
std::optional<TokenAnswer> ReadTokens(const std::string& body);
// The "error_code" of an error body as an integer, sent as text or as a number.
std::optional<long long> ReadErrorCode(const std::string& body);

}  // namespace StudioRequests
