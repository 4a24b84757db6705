#pragma once

#include "engine/core/Routine.h"
#include "engine/net/HttpResponse.h"

#include <optional>
#include <string>

// What a studio request brought back, handed to the sign-in flow that sent it.
struct StudioAnswer {
    // False when the domain formed no valid address: nothing was sent and nothing was logged
    // beyond one line, and the flow shows nothing further.
    bool sent = false;
    engine::net::HttpOutcome outcome = engine::net::HttpOutcome::ConnectionError;
    long status = 0;
    std::string url;    // the full address requested
    std::string text;   // the answer body
    std::string error;  // the client's error text, on failure

    bool Succeeded() const { return sent && outcome == engine::net::HttpOutcome::Success; }
    bool IsHttpError() const { return sent && outcome == engine::net::HttpOutcome::ProtocolError; }
};

// The tokens of a token answer; an absent key or JSON null reads as empty text.
struct TokenAnswer {
    std::string access_token;
    std::string refresh_token;
    std::string appId;
    std::string listingId;
    std::string packageName;
};

// The studio sign-in API: each routine sends one request over the studio base URL, with the
// path from ORVELSyncDevice::apiReference read when the address is built, sorts the outcome,
// logs it as the platform's operators expect, and fills `answer` before it ends. Await them
// from the sign-in component's routines, so that stopping those aborts the request. Request
// bodies and token answers are never logged.
namespace StudioRequests {

// POST getCode {"client_id"} to the domain being signed in to.
engine::Routine<> DeviceAuthorize(std::string domain, std::string clientId, StudioAnswer& answer);
// One poll: POST getToken {"client_id", "grant_type", "device_code"}.
engine::Routine<> DeviceToken(std::string domain, std::string clientId, std::string deviceCode,
                              StudioAnswer& answer);
// POST usePin {"client_id", "grant_type", "refresh_token", "user_pin"} to the stored domain.
engine::Routine<> RefreshWithPin(std::string domain, std::string clientId, std::string refreshToken,
                                 std::string pin, StudioAnswer& answer);
// POST useHandoff {"code", "client_id", "client_secret", "grant_type"} to the handoff's domain.
engine::Routine<> HandoffComplete(std::string domain, std::string code, std::string clientId,
                                  std::string clientSecret, StudioAnswer& answer);
// GET getProfile of Communications::Connection::env with the bearer token.
engine::Routine<> UserProfile(std::string accessToken, StudioAnswer& answer);
// GET getImage + "/" + imageKey of Communications::Connection::env with the bearer token.
engine::Routine<> DeveloperImage(std::string accessToken, std::string imageKey,
                                 StudioAnswer& answer);

inline constexpr const char* DEVICE_CODE_GRANT = "urn:ietf:params:grant-type:device_code";

// The token keys of a success body; none when it is not a JSON object.
std::optional<TokenAnswer> ReadTokens(const std::string& body);
// The "error_code" of an error body as an integer, sent as text or as a number.
std::optional<long long> ReadErrorCode(const std::string& body);

}  // namespace StudioRequests
