#pragma once

#include "engine/platform/CredentialStore.h"

#include <map>
#include <mutex>

namespace engine::platform {

// Keeps secrets for the life of the process only; the fallback where no secret service runs.
class MemoryCredentialStore final : public CredentialStore {
public:
    Status Store(std::string_view key, std::string_view secret) override;
    std::optional<std::string> Lookup(std::string_view key) override;
    Status Remove(std::string_view key) override;
    CredentialBackend Backend() const override { return CredentialBackend::Memory; }

private:
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> secrets;
};

}  // namespace engine::platform
