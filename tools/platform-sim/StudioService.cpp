/*
 * Answers the studio endpoints by turning HTTP requests into SimulatorState calls and their status
 * values into JSON or error bodies. Register binds each handler to one or more paths. The POST
 * handlers share one sequence: parse the body, require the text fields, check the client, check
 * the grant type if there is one, and only then touch the state. The GET handlers start from the
 * bearer token's user instead. No handler here approves a device code, so DeviceToken reports it
 * as pending until ApproveUserCode is called from elsewhere.
 */
#include "tools/platform-sim/StudioService.h"

#include "tools/platform-sim/ApiError.h"
#include "tools/platform-sim/PngImage.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platformsim {
namespace {

constexpr const char* DEVICE_CODE_GRANT = "urn:ietf:params:grant-type:device_code";

// Reads the JSON object of a POST body; answers the error itself and returns false otherwise.
bool ReadBody(ServiceCall& call, nlohmann::json& body) {
    // Parsing without exceptions gives a discarded value on bad syntax. Arrays and plain values
    // are refused too, because the later checks look fields up by key.
    body = nlohmann::json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        call.Error(400, error_code::GENERIC_BAD_REQUEST, "the body is not a JSON object");
        return false;
    }
    return true;
}

// The text fields `names` of `body`; answers 4001 and returns false when one is missing.
bool RequireText(ServiceCall& call, const nlohmann::json& body,
                 std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // An empty string passes, as only presence and type are tested. The contains() test must
        // come first: operator[] on a const JSON object is undefined for a missing key.
        if (!body.contains(name) || !body[name].is_string()) {
            call.Error(400, error_code::PARAMETER_MISSING_FROM_REQUEST,
                       std::string("missing parameter ") + name);
            return false;
        }
    }
    return true;
}

// Call this only after RequireText has accepted "client_id", and "client_secret" too when
// `withSecret` is true, because the fields are read here without a check. An unknown client and a
// wrong secret get the same answer.
bool CheckClient(ServiceCall& call, const nlohmann::json& body, bool withSecret) {
    const Client* client = call.state.Data().FindClient(body["client_id"].get<std::string>());
    if (client == nullptr ||
        (withSecret && body["client_secret"].get<std::string>() != client->clientSecret)) {
        call.Error(400, error_code::API_KEY_INVALID, "unknown client or wrong client secret");
        return false;
    }
    return true;
}

nlohmann::json TokenBody(const TokenPair& tokens) {
    return {{"access_token", tokens.accessToken}, {"refresh_token", tokens.refreshToken}};
}

// The devices page address a person opens; the port is part of it when it is not 443.
std::string VerificationUri(const ServiceCall& call) {
    // at() finds the key because LoadSimulatorData puts in a default label for "devices".
    std::string devices =
        call.state.Data().serviceLabels.at("devices") + "." + call.environment.domain;
    std::string hostHeader = call.request.get_header_value("Host");
    std::size_t colon = hostHeader.rfind(':');
    if (colon != std::string::npos && hostHeader.substr(colon + 1) != "443") {
        devices += hostHeader.substr(colon);
    }
    return "https://" + devices + "/";
}

}  // namespace

void StudioService::Register(ServiceRouter& router) {
    const std::string studio = "studio";
    // Registers one handler under several paths, so the path sets share the same behaviour. The
    // lambda captures locals by reference, which is fine as it is only called inside this
    // function.
    auto add = [&](HttpMethod method, std::initializer_list<const char*> paths,
                   ServiceRouter::Handler handler) {
        for (const char* path : paths) router.Add(studio, method, path, handler);
    };
    add(HttpMethod::Post, {"/orvel2-api/device/authorize", "/qvz/v1/auth/device/authorize"},
        Authorize);
    add(HttpMethod::Post, {"/orvel2-api/device/token", "/qvz/v1/auth/device/token"}, DeviceToken);
    add(HttpMethod::Post, {"/orvel2-api/device/token/refresh", "/qvz/v1/auth/device/token/refresh"},
        RefreshWithPin);
    // The core and alternative sets carry "?grant_type=authorization_code" in the address too;
    // the body's grant type decides either way.
    add(HttpMethod::Post,
        {"/orvel2-api/device/handoff/complete", "/orvel2-api/token", "/oauth/token"},
        HandoffComplete);
    add(HttpMethod::Get, {"/orvel2-api/device/handoff/start"}, HandoffStart);
    add(HttpMethod::Get,
        {"/orvel2-api/device/user/publicProfile", "/orvel2-api/device/user/profile",
         "/qvz/v1/user"},
        Profile);
    // The group takes one path segment without slashes; Image reads it as its first capture.
    add(HttpMethod::Get, {"/orvel2-api/image/static/([^/]+)", "/qvz/v1/image/static/([^/]+)"},
        Image);
}

void StudioService::Authorize(ServiceCall& call) {
    nlohmann::json body;
    // Each helper has already sent its own error when it returns false, so the handler just
    // returns. The && order matters, as each step relies on the one before. No secret is asked for
    // here.
    if (!ReadBody(call, body) || !RequireText(call, body, {"client_id"}) ||
        !CheckClient(call, body, false)) {
        return;
    }
    DeviceAuthorization authorization =
        call.state.CreateDeviceAuthorization(call.environment.domain);
    // The interval is only advice to the client: PollDeviceCode doesn't measure the time between
    // polls.
    call.Json({{"user_code", authorization.userCode},
               {"device_code", authorization.deviceCode},
               {"expires_in", authorization.expiresInSeconds},
               {"interval", 5},
               {"verification_uri", VerificationUri(call)}});
}

void StudioService::DeviceToken(ServiceCall& call) {
    nlohmann::json body;
    if (!ReadBody(call, body) ||
        !RequireText(call, body, {"client_id", "grant_type", "device_code"}) ||
        !CheckClient(call, body, false)) {
        return;
    }
    // Must come before the poll, because polling an approved code uses it up. A request with the
    // wrong grant type therefore leaves the code intact.
    if (body["grant_type"] != DEVICE_CODE_GRANT) {
        call.Error(400, error_code::GENERIC_BAD_REQUEST, "unsupported grant type");
        return;
    }
    DevicePollResult result =
        call.state.PollDeviceCode(call.environment.domain, body["device_code"].get<std::string>());
    // Everything but Approved ends in a 400. Pending shares its error code with a bad grant type,
    // and Expired shares its code with Unknown, so only the message text tells those pairs apart.
    switch (result.status) {
        case DevicePollStatus::Pending:
            call.Error(400, error_code::GENERIC_BAD_REQUEST, "authorization pending");
            return;
        case DevicePollStatus::Expired:
            call.Error(400, error_code::AUTHORIZATION_TOKEN_INVALID, "the device code expired");
            return;
        case DevicePollStatus::AlreadyUsed:
            call.Error(400, error_code::TOKEN_ALREADY_USED, "the device code was already used");
            return;
        case DevicePollStatus::Unknown:
            call.Error(400, error_code::AUTHORIZATION_TOKEN_INVALID, "unknown device code");
            return;
        case DevicePollStatus::Approved:
            break;
    }
    nlohmann::json answer = TokenBody(result.tokens);
    const LaunchApp& app = result.launchApp;
    // Keys for empty fields are left out rather than sent as empty strings, so an approval that
    // names no app yields just the two tokens.
    if (!app.appId.empty()) answer["appId"] = app.appId;
    if (!app.listingId.empty()) answer["listingId"] = app.listingId;
    if (!app.packageName.empty()) answer["packageName"] = app.packageName;
    call.Json(answer);
}

void StudioService::RefreshWithPin(ServiceCall& call) {
    nlohmann::json body;
    if (!ReadBody(call, body) ||
        !RequireText(call, body, {"client_id", "grant_type", "refresh_token", "user_pin"}) ||
        !CheckClient(call, body, false)) {
        return;
    }
    if (body["grant_type"] != "refresh_token") {
        call.Error(400, error_code::GENERIC_BAD_REQUEST, "unsupported grant type");
        return;
    }
    // On success the old refresh token is gone and the caller must keep the new one from the
    // answer. After a wrong PIN the token still works, so the caller can ask for the PIN again.
    RefreshResult result =
        call.state.RefreshWithPin(call.environment.domain, body["refresh_token"].get<std::string>(),
                                  body["user_pin"].get<std::string>());
    switch (result.status) {
        case RefreshStatus::Refreshed:
            call.Json(TokenBody(result.tokens));
            return;
        case RefreshStatus::WrongPin:
            call.Error(401, error_code::INVALID_CREDENTIALS, "the PIN is not correct");
            return;
        case RefreshStatus::UnknownToken:
            call.Error(400, error_code::AUTHORIZATION_TOKEN_INVALID, "unknown refresh token");
            return;
    }
}

// The one handler that checks the client secret. It ignores any grant type in the address and
// reads only the body's.
void StudioService::HandoffComplete(ServiceCall& call) {
    nlohmann::json body;
    if (!ReadBody(call, body) ||
        !RequireText(call, body, {"code", "client_id", "client_secret", "grant_type"}) ||
        !CheckClient(call, body, true)) {
        return;
    }
    // Tested before CompleteHandoff, which spends the code, so a wrong grant type doesn't cost the
    // caller its handoff.
    if (body["grant_type"] != "authorization_code") {
        call.Error(400, error_code::GENERIC_BAD_REQUEST, "unsupported grant type");
        return;
    }
    // The code must belong to the environment this request came in on; one from another
    // environment is reported as unknown.
    HandoffResult result =
        call.state.CompleteHandoff(call.environment.domain, body["code"].get<std::string>());
    switch (result.status) {
        case HandoffStatus::Completed:
            call.Json(TokenBody(result.tokens));
            return;
        case HandoffStatus::AlreadyUsed:
            call.Error(400, error_code::TOKEN_ALREADY_USED, "the handoff code was already used");
            return;
        case HandoffStatus::UnknownCode:
            call.Error(400, error_code::AUTHORIZATION_CODE_MALFORMED, "unknown handoff code");
            return;
    }
}

void StudioService::HandoffStart(ServiceCall& call) {
    std::optional<UserReference> user = call.RequireUser();
    if (!user) return;
    // httplib returns an empty string for an absent parameter, so a missing appId and an empty one
    // get the same error.
    std::string appId = call.request.get_param_value("appId");
    if (appId.empty()) {
        call.Error(400, error_code::PARAMETER_MISSING_FROM_REQUEST, "missing parameter appId");
        return;
    }
    // The handoff is stored for the token's own user, so the pair issued on completion belongs to
    // that same user.
    call.Json({{"code", call.state.StartHandoff(*user, appId)}});
}

void StudioService::Profile(ServiceCall& call) {
    std::optional<UserReference> user = call.RequireUser();
    if (!user) return;
    // The record is used without a null test. This holds because ApproveUserCode accepts only
    // handles found in the data, the data is const, and refreshes and handoffs pass the same user
    // on.
    const User* record = call.state.Data().FindUser(user->domain, user->handle);
    call.Json(record->profile);
}

void StudioService::Image(ServiceCall& call) {
    if (!call.RequireUser()) return;
    const std::string& key = call.captures.at(0);
    // Digits only, so the key can't add separators or dots to the file path below. Nine digits at
    // most, so the largest value, 999999999, fits in 32 bits and std::stoul can't throw; a
    // ten-digit key gets a 404.
    bool decimal =
        !key.empty() && key.size() <= 9 && key.find_first_not_of("0123456789") == std::string::npos;
    if (!decimal) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such image");
        return;
    }
    // An image the data folder holds wins; any other id gets a generated picture.
    std::filesystem::path file = call.state.Data().folder / "images" / (key + ".png");
    std::string bytes;
    // Binary mode stops Windows from translating line endings, which would corrupt the PNG. The
    // file is opened on each request, so an image added while the simulator runs is picked up.
    std::ifstream stream(file, std::ios::binary);
    if (stream) {
        std::ostringstream content;
        content << stream.rdbuf();
        bytes = content.str();
    } else {
        // The file name uses the key as written, but the generated picture depends on its number:
        // "007" looks for 007.png and otherwise gets the same picture as "7".
        bytes = MakePlaceholderPng(static_cast<std::uint32_t>(std::stoul(key)));
    }
    call.response.status = 200;
    call.response.set_content(bytes, "image/png");
}

}  // namespace platformsim
