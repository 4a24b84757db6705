/*
 * Answers a headset's credential request through checks that each reply and stop on failure: a
 * valid user, a room service that serves the user's environment, and a credential it could issue.
 * Only then is the credential sent.
 */
#include "tools/platform-sim/RoomCredentialService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <iostream>

namespace platformsim {

RoomCredentialService::RoomCredentialService(std::optional<roomservice::RoomService> service)
    : service(std::move(service)) {}

void RoomCredentialService::Register(ServiceRouter& router) {
    // The handler keeps `this`, so this object must stay in place while the router can call it.
    router.Add("studio", HttpMethod::Get, "/orvel2-api/device/realtime/credential",
               [this](ServiceCall& call) { Credential(call); });
}

void RoomCredentialService::Credential(ServiceCall& call) const {
    std::optional<UserReference> user = call.RequireUser();
    // RequireUser has already answered 401.
    if (!user) return;
    // The token's environment, never one the request names.
    if (!service || !service->Serves(user->domain)) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND,
                   "this environment has no room server");
        return;
    }
    std::string error;
    std::optional<roomservice::MemberCredential> issued = service->Issue(user->domain, error);
    if (!issued) {
        // The detailed reason goes to the log; the client gets a fixed text.
        std::cerr << "platform-sim: no room credential for " << user->domain << ": " << error
                  << "\n";
        call.Error(503, error_code::SERVICE_UNAVAILABLE, "the room server is not available");
        return;
    }
    call.response.set_header("Cache-Control", "no-store");
    // front() needs at least one URL in the credential.
    call.Json({{"jwt", issued->token},
               {"seed", issued->seed},
               {"clientID", issued->clientID},
               {"url", issued->urls.front()},
               {"urls", issued->urls}});
}

}  // namespace platformsim
