/*
 * Picks the credential store at run time: the secret service if Connect succeeds, else one in
 * memory, so callers get a working store either way.
 */
#include "engine/platform/CredentialStore.h"

#include "engine/core/Log.h"
#include "engine/platform/MemoryCredentialStore.h"
#include "engine/platform/SecretServiceCredentialStore.h"

namespace engine::platform {

std::unique_ptr<CredentialStore> CredentialStore::Create() {
    auto connected = SecretServiceCredentialStore::Connect();
    // Moved out because a unique_ptr cannot be copied.
    if (connected) return std::move(connected).Value();
    log::Warning("No secret service available (" + connected.ErrorText() +
                 "); credentials are kept in memory only");
    return std::make_unique<MemoryCredentialStore>();
}

}  // namespace engine::platform
