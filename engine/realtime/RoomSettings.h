#pragma once

#include <string>
#include <vector>

namespace engine::realtime {

// One headset's right to its room, as the platform issues it after sign-in: a token naming the
// client id it may speak as, and the seed that proves the headset holds it. The room server
// lets it publish only as that client; none of it is ever logged.
struct RoomCredential {
    std::string token;
    // A secret: never logged.
    std::string seed;
    int clientID = -1;
    // The room server's nodes ("nats://host:port") when the platform names them: the client
    // connects to any of them that answers, and a rejoin after its node went moves to another.
    // Empty: the settings' address.
    std::vector<std::string> servers;
};

// How a room client reaches its server and how it treats the room. The address comes from the
// deployment settings and the credential from the platform after sign-in; none is built in, and
// the password is never logged.
struct RoomSettings {
    // The server address ("nats://127.0.0.1:4222"); empty when no room server is configured.
    std::string url;
    RoomCredential credential;
    // Dot-separated subject tokens (letters, digits, "-" and "_") that every room subject starts
    // with; the key-value bucket is named after it.
    std::string subjectPrefix = "orvel";
    // How many copies of the room's bucket the room server should keep (one per node of a
    // cluster, up to 3; 1 on a single server). A bucket kept on fewer is said once in the log.
    int replicas = 1;
    // A client announces itself this often; a peer not heard for presenceTimeoutSeconds is gone.
    double heartbeatSeconds = 1.0;
    double presenceTimeoutSeconds = 5.0;
    // Newcomers' hellos are answered with one beat at most this often, however many arrive.
    double helloAnswerSeconds = 0.25;
    // The most clients this client keeps in its room, itself included: a client heard beyond it
    // gets no avatar until another leaves.
    int maximumClients = 64;
    // How long connecting and each server request may take, and the whole join (requests that
    // time out, find no responder or meet JetStream while it elects a leader are tried again
    // within it). A reliable write is sent again within its own time-out when its answer does
    // not come, under the same message id, so the room stores it once.
    double requestTimeoutSeconds = 5.0;
    double joinTimeoutSeconds = 20.0;
    // After a room was lost, rejoins are tried after the first pause, each pause twice the last
    // up to the longest.
    double rejoinFirstSeconds = 0.5;
    double rejoinLongestSeconds = 8.0;
};

}  // namespace engine::realtime
