#pragma once

#include "tools/platform-sim/ServiceRouter.h"
#include "tools/room-service/RoomService.h"

#include <optional>

namespace platformsim {

// Hands each signed-in headset its own room credential, on the studio host:
// `GET /orvel2-api/device/realtime/credential` with a bearer token answers
// {"jwt", "seed", "clientID", "url", "urls"} for the room of the token's own environment, with
// the next client id of that room and every node of the room server ("url" the first); 401
// without a valid token, 404 / 4042 when the environment has no room server, 503 / 5030 when
// the room server cannot be reached.
class RoomCredentialService {
public:
    explicit RoomCredentialService(std::optional<roomservice::RoomService> service);
    void Register(ServiceRouter& router);

private:
    void Credential(ServiceCall& call) const;

    std::optional<roomservice::RoomService> service;
};

}  // namespace platformsim
