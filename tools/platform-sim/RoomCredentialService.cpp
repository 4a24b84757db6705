/*
 * Loads the room server's credentials from a JSON file and serves them over one route. Loading is
 * all or nothing: a single malformed environment entry rejects the whole file. At request time the
 * bearer token is resolved to a user first, and that user's domain is the key into the loaded map.
 */
#include "tools/platform-sim/RoomCredentialService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <fstream>

namespace platformsim {

std::optional<RoomCredentials> RoomCredentials::Load(const std::filesystem::path& file,
                                                     std::string& error) {
    std::ifstream stream(file);
    if (!stream) {
        error = "cannot read the room credentials " + file.string();
        return std::nullopt;
    }
    // With exceptions off, a syntax error yields a discarded value, which the check below catches.
    // The form error is set before the checks so that each early return carries it, and is cleared
    // on success.
    nlohmann::json document = nlohmann::json::parse(stream, nullptr, false);
    // Never the content in the message: it holds the passwords.
    error = "the room credentials " + file.string() +
            " are not {\"url\", \"environments\": {domain: {\"user\", \"password\"}}}";
    // The order matters: contains and the key lookups are reached only once the document is known
    // to be an object holding that key.
    if (document.is_discarded() || !document.is_object() || !document.contains("url") ||
        !document["url"].is_string() || !document.contains("environments") ||
        !document["environments"].is_object()) {
        return std::nullopt;
    }
    RoomCredentials credentials;
    credentials.url = document["url"].get<std::string>();
    // An empty object passes, and requests then get the 404 for a missing environment.
    for (const auto& [domain, entry] : document["environments"].items()) {
        if (!entry.is_object() || !entry.contains("user") || !entry["user"].is_string() ||
            !entry.contains("password") || !entry["password"].is_string()) {
            return std::nullopt;
        }
        credentials.environments[domain] = {entry["user"].get<std::string>(),
                                            entry["password"].get<std::string>()};
    }
    error.clear();
    return credentials;
}

RoomCredentialService::RoomCredentialService(RoomCredentials credentials)
    : credentials(std::move(credentials)) {}

// The handler captures this, so the service must outlive the router's use of the route.
void RoomCredentialService::Register(ServiceRouter& router) {
    router.Add("studio", HttpMethod::Get, "/orvel2-api/device/realtime/credential",
               [this](ServiceCall& call) { Credential(call); });
}

void RoomCredentialService::Credential(ServiceCall& call) const {
    std::optional<UserReference> user = call.RequireUser();
    // RequireUser has already written the 401, so there is nothing to add.
    if (!user) return;
    // The token's environment, never one the request names.
    auto found = credentials.environments.find(user->domain);
    if (found == credentials.environments.end()) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND,
                   "this environment has no room server");
        return;
    }
    // Keeps HTTP caches from storing an answer that holds a password.
    call.response.set_header("Cache-Control", "no-store");
    call.Json({{"user", found->second.user}, {"password", found->second.password}});
}

}  // namespace platformsim
