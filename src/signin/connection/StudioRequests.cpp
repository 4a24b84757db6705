/*
 * Sends the sign-in, profile and image requests and reads the fields of their answers. Each
 * routine builds its address first and returns an unsent answer if that fails; otherwise it awaits
 * Send, logs by outcome and hands the answer back unchanged, so callers must check the outcome
 * themselves. The sign-in POSTs take their domain as an argument, while the two GETs use the
 * shared environment in Communications::Connection. Paths come from a shared table that must be
 * filled before the first request. ReadTokens and ReadErrorCode then work on the answer's text
 * alone.
 */
#include "src/signin/connection/StudioRequests.h"

#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/EndpointTable.h"
#include "src/signin/connection/SecretRedaction.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/Json.h"
#include "engine/net/Url.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace StudioRequests {
namespace {

using engine::net::HttpOutcome;
using engine::net::HttpResponse;
using engine::net::OrderedJson;

constexpr const char* JSON_CONTENT_TYPE = "application/json";

// Looks the key up on every call, so a table installed later applies to the next request. Using
// find leaves the shared table unchanged when the key is absent, and the path is then empty.
std::string PathOf(const char* key) {
    auto found = ORVELSyncDevice::apiReference.find(key);
    return found == ORVELSyncDevice::apiReference.end() ? std::string{} : found->second;
}

// The studio address of `domain` + the table's path + `suffix`, or none (logged) for a domain
// that is not a host name.
std::optional<std::string> AddressOf(const std::string& domain, const char* key,
                                     const std::string& suffix = {}) {
    auto base = StudioAddress::BaseUrl(domain);
    if (!base) {
        engine::log::Error("API: refused to send: \"" + domain +
                           "\" is not a valid environment domain");
        return std::nullopt;
    }
    return *base + PathOf(key) + suffix;
}

// The operation lives in this routine's frame for the whole wait, and its response is read only
// after the await has finished.
engine::Routine<engine::net::HttpResponse> Send(engine::net::HttpRequest request) {
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(std::move(request));
    co_await operation;
    co_return operation.Response();
}

engine::net::HttpRequest JsonPost(const std::string& url, const OrderedJson& body) {
    return engine::net::HttpRequest::Post(url, engine::net::CompactDump(body), JSON_CONTENT_TYPE);
}

engine::net::HttpRequest BearerGet(const std::string& url, const std::string& accessToken) {
    auto request = engine::net::HttpRequest::Get(url);
    request.headers.push_back({"Authorization", "Bearer " + accessToken});
    return request;
}

std::string Prefix(const std::string& url) {
    return "API:" + url;
}

// The failure lines of a sign-in POST: "API:" + address + a label + the error, then the body.
// The requests differ only in the label of an HTTP error and whether a transport error's line
// is followed by the body.
struct FailureLines {
    const char* httpErrorLabel;
    bool bodyAfterTransportError;
};

// An answer that is neither an HTTP error nor a transport error logs nothing. An HTTP error gives
// two lines: the address with the label and error, then the redacted body.
void LogFailure(const std::string& url, const HttpResponse& answer, FailureLines lines) {
    if (answer.IsHttpError()) {
        engine::log::Error(Prefix(url) + lines.httpErrorLabel + answer.error);
        engine::log::Error(RedactSecrets(answer.text));
    } else if (answer.IsTransportError()) {
        engine::log::Error(Prefix(url) + ": Error: " + answer.error);
        if (lines.bodyAfterTransportError) engine::log::Error(RedactSecrets(answer.text));
    }
}

std::string LocalDateTime() {
    // Uses the world's clock when there is a world, so the logged time follows that clock; without
    // one it falls back to the real clock.
    engine::WallTime now = engine::World::HasCurrent() ? engine::World::Current().GetClock().Now()
                                                       : engine::RealClock().Now();
    // The offset is added before the conversion, so gmtime_r yields local time without consulting
    // the process's time zone. With an offset of 3600, 12:00:00 UTC is written as 13:00:00.
    std::time_t seconds = std::chrono::system_clock::to_time_t(now.utc) + now.utcOffset.count();
    std::tm local{};
    gmtime_r(&seconds, &local);
    // The format yields 19 characters for a four-digit year, plus the terminator, so 32 is enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

// The parameters here and in the other routines are taken by value because a coroutine keeps its
// own copies in its frame; references could dangle once the caller moves on during the wait.
engine::Routine<HttpResponse> DeviceAuthorize(std::string domain, std::string clientId) {
    auto url = AddressOf(domain, EndpointTable::GET_CODE);
    if (!url) co_return HttpResponse::NotSent();
    // nlohmann::json turns a list of pairs that each start with a string into an object, even when
    // there is just one pair.
    OrderedJson body = {{"client_id", clientId}};
    HttpResponse answer = co_await Send(JsonPost(*url, body));
    LogFailure(*url, answer, {": HTTP Error: ", false});
    co_return answer;
}

// Makes a single attempt; repeating it while the code is pending is up to the caller. It does its
// own logging instead of calling LogFailure, which would write two lines for every pending poll.
engine::Routine<HttpResponse> DeviceToken(std::string domain, std::string clientId,
                                          std::string deviceCode) {
    auto url = AddressOf(domain, EndpointTable::GET_TOKEN);
    if (!url) co_return HttpResponse::NotSent();
    OrderedJson body = {
        {"client_id", clientId}, {"grant_type", DEVICE_CODE_GRANT}, {"device_code", deviceCode}};
    HttpResponse answer = co_await Send(JsonPost(*url, body));
    // A pending code answers with an HTTP error on every poll; that is not worth a line.
    if (answer.outcome == HttpOutcome::ConnectionError) {
        engine::log::Error(Prefix(*url) + ": Error: " + answer.error);
        // The whole answer goes on one line as JSON. nlohmann::json sorts its keys, so they appear
        // as error, responseCode, result, text, whatever the order here.
        nlohmann::json rendered = {{"result", "ConnectionError"},
                                   {"error", answer.error},
                                   {"responseCode", answer.status},
                                   {"text", RedactSecrets(answer.text)}};
        engine::log::Error(rendered.dump());
    } else if (answer.outcome == HttpOutcome::DataProcessingError) {
        engine::log::Error(Prefix(*url) + ": Error: " + answer.error);
        engine::log::Error(RedactSecrets(answer.text));
    }
    co_return answer;
}

engine::Routine<HttpResponse> RefreshWithPin(std::string domain, std::string clientId,
                                             std::string refreshToken, std::string pin) {
    auto url = AddressOf(domain, EndpointTable::USE_PIN);
    if (!url) co_return HttpResponse::NotSent();
    OrderedJson body = {{"client_id", clientId},
                        {"grant_type", "refresh_token"},
                        {"refresh_token", refreshToken},
                        {"user_pin", pin}};
    HttpResponse answer = co_await Send(JsonPost(*url, body));
    // With this label the first line reads the same for HTTP and transport errors; only an HTTP
    // error is followed by the body.
    LogFailure(*url, answer, {": Error: ", false});
    co_return answer;
}

// The code comes before the client id here, unlike in the other POSTs. All four arguments are
// strings, so a swapped pair would still compile.
engine::Routine<HttpResponse> HandoffComplete(std::string domain, std::string code,
                                              std::string clientId, std::string clientSecret) {
    auto url = AddressOf(domain, EndpointTable::USE_HANDOFF);
    if (!url) co_return HttpResponse::NotSent();
    OrderedJson body = {{"code", code},
                        {"client_id", clientId},
                        {"client_secret", clientSecret},
                        {"grant_type", "authorization_code"}};
    HttpResponse answer = co_await Send(JsonPost(*url, body));
    // This is the one request that also logs the body after a transport error.
    LogFailure(*url, answer, {": HTTP Error: ", true});
    co_return answer;
}

engine::Routine<HttpResponse> UserProfile(std::string accessToken) {
    // The environment is read when the routine runs, so it must be set before the profile is
    // requested.
    auto url = AddressOf(Communications::Connection::env, EndpointTable::GET_PROFILE);
    if (!url) co_return HttpResponse::NotSent();
    HttpResponse answer = co_await Send(BearerGet(*url, accessToken));
    switch (answer.outcome) {
        case HttpOutcome::Success:
            engine::log::Info("received login RESPONSE at " + LocalDateTime() +
                              ":\nReceived: " + answer.text);
            break;
        case HttpOutcome::ProtocolError:
            engine::log::Error(": HTTP Error: " + answer.error);
            engine::log::Error(": HTTP Error: " + RedactSecrets(answer.text));
            break;
        case HttpOutcome::ConnectionError:
            engine::log::Error(answer.error);
            engine::log::Error(answer.error);
            break;
        case HttpOutcome::DataProcessingError:
            engine::log::Error(": Error: " + answer.error);
            break;
    }
    co_return answer;
}

engine::Routine<HttpResponse> DeveloperImage(std::string accessToken, std::string imageKey) {
    // The key is encoded as a single path segment before it joins the address, so a slash in it
    // cannot add a path level. A key that cannot be encoded ends the routine with nothing sent.
    auto segment = engine::net::EncodePathSegment(imageKey);
    if (!segment) {
        engine::log::Error(": Error: the image key does not form a valid address");
        co_return HttpResponse::NotSent();
    }
    // The segment follows the table's path: the key "abc" gives the base URL, the path and then
    // "/abc".
    auto url = AddressOf(Communications::Connection::env, EndpointTable::GET_IMAGE, "/" + *segment);
    if (!url) co_return HttpResponse::NotSent();
    HttpResponse answer = co_await Send(BearerGet(*url, accessToken));
    if (!answer.Succeeded()) {
        const char* label = answer.IsHttpError() ? ": HTTP Error: " : ": Error: ";
        engine::log::Error(label + answer.error);
        engine::log::Error(": HTTP Error: " + RedactSecrets(answer.text));
    }
    co_return answer;
}

// Having a result means only that the body was a JSON object. The body "{}" gives five empty
// fields, so callers must check the token they need.
std::optional<TokenAnswer> ReadTokens(const std::string& body) {
    auto parsed = engine::net::ParseJson(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    using engine::net::TextOf;
    // The values are assigned by position, so their order must match the fields of TokenAnswer.
    // Since all are strings, a mix-up would compile.
    return TokenAnswer{TextOf(*parsed, "access_token"), TextOf(*parsed, "refresh_token"),
                       TextOf(*parsed, "appId"), TextOf(*parsed, "listingId"),
                       TextOf(*parsed, "packageName")};
}

// Text that is not JSON, such as an HTML error page, gives none. Member names are not looked up
// here, unlike in ORVELCommunicationError::ErrorCode.
std::optional<long long> ReadErrorCode(const std::string& body) {
    auto parsed = engine::net::ParseJson(body);
    if (!parsed) return std::nullopt;
    return engine::net::IntegerOf(*parsed, "error_code");
}

}  // namespace StudioRequests
