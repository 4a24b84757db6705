/*
 * Gets the room credential over HTTP in two stages: Fetch checks the domain and the access token,
 * sends the authorised GET and waits, then hands the text of a successful answer to Read. Read
 * works without the network: it parses the JSON, takes out the two texts and the client id, and
 * leaves the server addresses to ReadServers. Failures travel back as Result or Status values, and
 * the first one ends the work, so a caller gets a whole credential or a reason.
 */
#include "src/rig/realtime/RoomCredentialRequest.h"

#include "src/signin/connection/StudioAddress.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <regex>

namespace RoomCredentialRequest {
namespace {

// A room server node's address: plain or TLS, a host name or IPv4 address and a port, nothing
// else (no user, no path), so an answer cannot point the connection at anything but a server.
bool IsServerAddress(const nlohmann::json& value) {
    // Built once, on the first call that gets here. The size test in front of the match keeps
    // longer texts away from the regex.
    static const std::regex SERVER{
        "(nats|tls)://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?:[0-9]{1,5}"};
    return value.is_string() && value.get<std::string>().size() <= 255 &&
           std::regex_match(value.get<std::string>(), SERVER);
}

// The answer's nodes: every address of "urls", else the one of "url", else none (the
// settings' address then).
engine::Status ReadServers(const nlohmann::json& document, std::vector<std::string>& servers) {
    constexpr std::size_t MOST_SERVERS = 32;
    // A present "urls" decides alone: when it is malformed the answer fails, and "url" is not
    // tried. Addresses ahead of a bad one may already be in `servers`, but Read drops the whole
    // credential then.
    if (auto urls = document.find("urls"); urls != document.end()) {
        if (!urls->is_array() || urls->empty() || urls->size() > MOST_SERVERS) {
            return engine::Failure("the answer's urls are not a list of room server addresses");
        }
        for (const nlohmann::json& url : *urls) {
            if (!IsServerAddress(url)) {
                return engine::Failure(
                    "the answer names a room server that is not nats://host:port");
            }
            servers.push_back(url.get<std::string>());
        }
        return engine::Ok();
    }
    if (auto url = document.find("url"); url != document.end()) {
        if (!IsServerAddress(*url)) {
            return engine::Failure("the answer names a room server that is not nats://host:port");
        }
        servers.push_back(url->get<std::string>());
    }
    return engine::Ok();
}

}  // namespace

engine::Result<RoomCredential> Read(const std::string& body) {
    // The false argument turns exceptions off: malformed JSON comes back as a discarded value
    // instead of a throw.
    nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return engine::Failure("the answer is not a JSON object");
    }
    RoomCredential credential;
    for (auto [key, target] :
         {std::pair{"jwt", &credential.token}, std::pair{"seed", &credential.seed}}) {
        auto found = document.find(key);
        if (found == document.end() || !found->is_string() || found->get<std::string>().empty()) {
            return engine::Failure(std::string("the answer has no ") + key);
        }
        *target = found->get<std::string>();
    }
    auto id = document.find("clientID");
    // The type is tested before the number is read. 0 and 2147483646 pass, -1 and 2147483647 fail,
    // so the cast to int below loses nothing.
    if (id == document.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0 ||
        id->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::max()) {
        return engine::Failure("the answer has no client id");
    }
    credential.clientID = static_cast<int>(id->get<std::int64_t>());
    if (engine::Status servers = ReadServers(document, credential.servers); !servers) {
        return engine::Failure(servers.ErrorText());
    }
    return credential;
}

engine::Routine<engine::Result<RoomCredential>> Fetch(std::string domain, std::string accessToken) {
    std::optional<std::string> base = StudioAddress::BaseUrl(domain);
    if (!base) co_return engine::Failure("the environment domain is not a host name");
    if (accessToken.empty()) co_return engine::Failure("not signed in");
    engine::net::HttpRequest request = engine::net::HttpRequest::Get(*base + PATH);
    request.headers.push_back({"Authorization", "Bearer " + accessToken});
    // A local of the coroutine, so it is still there after the wait, when the response is read
    // from it.
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(std::move(request));
    co_await operation;
    const engine::net::HttpResponse& response = operation.Response();
    if (response.outcome != engine::net::HttpOutcome::Success) {
        co_return engine::Failure(response.error.empty() ? std::string("no answer")
                                                         : response.error);
    }
    co_return Read(response.text);
}

}  // namespace RoomCredentialRequest
