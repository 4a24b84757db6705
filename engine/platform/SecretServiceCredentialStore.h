#pragma once

#include "engine/platform/CredentialStore.h"

#include <memory>
#include <string>

namespace engine::platform {

// Secrets in the desktop secret service's default keyring, as items of the schema
// "org.orvel3d.Credential" with the one attribute "key". They outlive the process.
class SecretServiceCredentialStore final : public CredentialStore {
public:
    // The store when a secret service owns its name on the session bus and its default keyring
    // exists and is unlocked; otherwise the failure says why. Asks the bus without starting a
    // service, so it neither prompts nor waits for one.
    static Result<std::unique_ptr<SecretServiceCredentialStore>> Connect();

    Status Store(std::string_view key, std::string_view secret) override;
    std::optional<std::string> Lookup(std::string_view key) override;
    Status Remove(std::string_view key) override;
    CredentialBackend Backend() const override { return CredentialBackend::SecretService; }

private:
    SecretServiceCredentialStore() = default;
};

}  // namespace engine::platform
