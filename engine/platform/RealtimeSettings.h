#pragma once

#include <string>

namespace engine::platform {

// The "realtime" section of the deployment settings: the room server and its credentials.
struct RealtimeSettings {
    // The server address ("nats://127.0.0.1:4222"); empty when no room server is configured.
    std::string url;
    std::string user;
    // A secret: never logged.
    std::string password;
    // Dot-separated subject tokens that every room subject starts with.
    std::string subjectPrefix = "orvel";
};

}  // namespace engine::platform
