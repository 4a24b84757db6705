/*
 * Picks the credential store at run time: the secret service when Connect returns a store,
 * otherwise one in memory, with the reason logged, so Create does not return null.
 */
#include "engine/platform/CredentialStore.h"

#include "engine/core/Log.h"
#include "engine/platform/MemoryCredentialStore.h"
#include "engine/platform/SecretServiceCredentialStore.h"

namespace engine::platform {

std::unique_ptr<CredentialStore> CredentialStore::Create() {
    std::string reason;
    if (auto store = SecretServiceCredentialStore::Connect(reason)) return store;
    log::Warning("No secret service available (" + reason +
                 "); credentials are kept in memory only");
    return std::make_unique<MemoryCredentialStore>();
}

}  // namespace engine::platform
