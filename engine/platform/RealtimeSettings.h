#pragma once

#include <string>

namespace engine::platform {

// The "realtime" section of the deployment settings: where the room server is. Its credential is
// no setting: a signed-in headset gets the one of its environment from the platform.
struct RealtimeSettings {
    // The server address ("nats://127.0.0.1:4222"); empty when no room server is configured.
    std::string url;
    // Dot-separated subject tokens that every room subject starts with.
    std::string subjectPrefix = "orvel";
    // How many copies of a room's bucket the room server keeps: 1 on a single server, up to 3 on
    // a cluster.
    int replicas = 1;
};

}  // namespace engine::platform
