#pragma once

#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/realtime/RoomSettings.h"

#include <string>

using engine::realtime::RoomCredential;

// Asks the platform for this headset's room credential after sign-in: GET
// https://<studio>.<domain>/orvel2-api/device/realtime/credential with the bearer token. The
// platform issues each headset its own, for the environment it signed in to: the room server
// lets it into that environment's room only, and there it may speak only as the client id the
// credential names (docs/realtime.md).
namespace RoomCredentialRequest {

inline constexpr const char* PATH = "/orvel2-api/device/realtime/credential";

// The credential, or why there is none, fit for the log (never the answer's body, which holds
// the seed).
engine::Routine<engine::Result<RoomCredential>> Fetch(std::string domain, std::string accessToken);
// Reads {"jwt": text, "seed": text, "clientID": id, "urls"?: [address], "url"?: address}, the
// texts non-empty, the id a client id (0 or more) and each address nats://host:port (or
// tls://); the room server's nodes are those of "urls", else the one "url" names.
engine::Result<RoomCredential> Read(const std::string& body);

}  // namespace RoomCredentialRequest
