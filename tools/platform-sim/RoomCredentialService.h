#pragma once

#include "tools/platform-sim/ServiceRouter.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platformsim {

// The room server's credential of one environment.
struct RoomCredential {
    std::string user;
    std::string password;  // a secret: never logged
};

// What the room server was configured with (scripts/nats-server writes it): its address and one
// credential per environment, each of which the server lets into that environment's rooms only.
struct RoomCredentials {
    std::string url;
    std::map<std::string, RoomCredential> environments;  // by environment domain

    // Reads {"url", "environments": {"<domain>": {"user", "password"}}}; none and `error` set
    // when the file cannot be read or is not of that form.
    static std::optional<RoomCredentials> Load(const std::filesystem::path& file,
                                               std::string& error);
};

// Hands a signed-in headset the room credential of its own environment, on the studio host:
// `GET /orvel2-api/device/realtime/credential` with a bearer token of that environment answers
// {"user", "password"}; 401 without a valid token, 404 / 4042 when the environment has none.
class RoomCredentialService {
public:
    explicit RoomCredentialService(RoomCredentials credentials);
    void Register(ServiceRouter& router);

private:
    void Credential(ServiceCall& call) const;

    RoomCredentials credentials;
};

}  // namespace platformsim
