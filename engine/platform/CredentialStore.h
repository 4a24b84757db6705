#pragma once

#include "engine/core/Result.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

enum class CredentialBackend { SecretService, Memory };

// Protected storage for secrets such as the refresh token, by key. Secrets are text without NUL
// characters. No operation logs a secret; errors name the key at most.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The desktop secret service (its default keyring) when one answers on the session bus and
    // its default keyring is unlocked; otherwise a store that keeps secrets in memory only, with
    // one warning saying why. Never a plain file. Does not wait on a missing service.
    static std::unique_ptr<CredentialStore> Create();

    // Stores `secret` under `key`, replacing an earlier one.
    virtual Status Store(std::string_view key, std::string_view secret) = 0;
    // The secret under `key`, or nothing when none is stored or the store cannot be read.
    virtual std::optional<std::string> Lookup(std::string_view key) = 0;
    // Removes the secret under `key`; removing an absent key succeeds.
    virtual Status Remove(std::string_view key) = 0;

    virtual CredentialBackend Backend() const = 0;
};

}  // namespace engine::platform
