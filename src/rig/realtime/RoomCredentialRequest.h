#pragma once

#include "engine/core/Result.h"
#include "engine/core/Routine.h"

#include <string>

// The room server's credential of the signed-in environment, as the platform issues it.
struct RoomCredential {
    std::string user;
    // A secret: never logged.
    std::string password;
};

// Asks the platform for the room credential after sign-in: GET
// https://<studio>.<domain>/orvel2-api/device/realtime/credential with the bearer token, so a
// headset only ever holds the credential of the environment it signed in to, and the room
// server lets that credential into that environment's rooms only (docs/realtime.md).
namespace RoomCredentialRequest {

inline constexpr const char* PATH = "/orvel2-api/device/realtime/credential";

// The credential, or why there is none, fit for the log (never the answer's body, which holds
// the password).
engine::Routine<engine::Result<RoomCredential>> Fetch(std::string domain, std::string accessToken);
// Reads {"user": text, "password": text}, both non-empty.
engine::Result<RoomCredential> Read(const std::string& body);

}  // namespace RoomCredentialRequest
