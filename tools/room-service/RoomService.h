#pragma once

#include "tools/room-service/Nkey.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace roomservice {

// One headset's right to its environment's room: a user token that lets it publish only as
// the client id it names (its presence, its poses, its own models and the room's shared ones)
// and never change the room's bucket, and the seed that proves it holds the token.
struct MemberCredential {
    std::string token;
    // A secret: never logged.
    std::string seed;
    int clientID = -1;
    // Every node of the room server, for the client's server list.
    std::vector<std::string> urls;
};

// The platform's side of the rooms: it holds each environment's account signing key, makes
// the room's bucket with its bounds, hands out the client ids (a counter in the bucket that no
// member can write) and signs each headset's credential. Thread-safe: issues take their turn on
// one connection per environment, which the copies of a service share.
class RoomService {
public:
    struct Environment {
        std::string account;  // the account's public key
        Nkey signingKey;
    };

    // `replicas`: the copies of a room's bucket the room server keeps (1 on a single server, up
    // to 3 on a cluster).
    RoomService(std::vector<std::string> urls, std::string subjectPrefix,
                std::map<std::string, Environment> environments, int replicas = 1);

    // Reads {"url", "urls"?, "replicas"?, "subjectPrefix"?, "environments": {domain:
    // {"account", "signingKey"}}} (scripts/nats-server writes it; "urls" lists every node of a
    // cluster, "replicas" is 1 unless given); none and `error` set when the file is not of that
    // form. `error` never holds the file's content, which holds the keys.
    static std::optional<RoomService> Load(const std::filesystem::path& file, std::string& error);

    const std::vector<std::string>& Urls() const { return urls; }
    int Replicas() const { return replicas; }
    const std::string& SubjectPrefix() const { return subjectPrefix; }
    bool Serves(const std::string& domain) const { return environments.contains(domain); }

    // A new member of the room named `domain`, with the next client id; none and `error` set
    // (fit for a log) when the room server cannot be reached or keeps refusing for the issue's
    // 10 s, or cannot keep the room's bucket on as many nodes as `Replicas()` (it is never made
    // with fewer).
    std::optional<MemberCredential> Issue(const std::string& domain, std::string& error) const;
    // The token of the platform's own user of `domain`'s account, which may do anything there,
    // with its seed: for the room service's own work and for tests that play an operator.
    std::optional<MemberCredential> Operator(const std::string& domain) const;

private:
    std::vector<std::string> urls;
    std::string subjectPrefix;
    std::map<std::string, Environment> environments;
    int replicas = 1;
    // What the copies of a service share: one connection per environment's account, through
    // which issues make the bucket and take client ids, one write of the counter at a time for
    // all the issues waiting, and each room's last id issued (RoomService.cpp says why).
    struct Issuing;
    std::shared_ptr<Issuing> issuing;
};

}  // namespace roomservice
