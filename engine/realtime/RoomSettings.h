#pragma once

#include <string>

namespace engine::realtime {

// How a room client reaches its server. The address and the credential come from the
// deployment settings; none is built in, and the password is never logged.
struct RoomSettings {
    // The server address ("nats://127.0.0.1:4222"); empty when no room server is configured.
    std::string url;
    std::string user;
    // A secret: never logged.
    std::string password;
    // Dot-separated subject tokens (letters, digits, "-" and "_") that every room subject starts
    // with; the key-value bucket is named after it.
    std::string subjectPrefix = "orvel";
    // A client announces itself this often; a peer not heard for presenceTimeoutSeconds is gone.
    double heartbeatSeconds = 1.0;
    double presenceTimeoutSeconds = 5.0;
    // How long connecting and each server request may take.
    double requestTimeoutSeconds = 5.0;

    // The settings from ORVEL_NATS_URL, ORVEL_NATS_USER, ORVEL_NATS_PASSWORD and
    // ORVEL_NATS_PREFIX; a variable that is unset leaves the default.
    static RoomSettings FromEnvironment();
};

}  // namespace engine::realtime
