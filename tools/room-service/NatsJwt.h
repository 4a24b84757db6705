#pragma once

#include "tools/room-service/Nkey.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace roomservice {

// The room server's signed tokens ("JWT" with the "ed25519-nkey" algorithm): an operator names
// itself, the operator signs each account, and an account's signing key signs each user with
// its permissions and limits. The server checks every signature up to the operator it trusts.
class NatsJwt {
public:
    // A token of `subject` (a public nkey) named `name`, whose "nats" member is `claims` (it
    // carries "type" and the kind's own fields), signed by `issuer`; no expiry when `expiresAt`
    // (Unix seconds) is none.
    static std::string Encode(const Nkey& issuer, const std::string& subject,
                              const std::string& name, nlohmann::json claims,
                              std::optional<std::int64_t> expiresAt = std::nullopt);
};

}  // namespace roomservice
