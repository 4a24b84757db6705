/*
 * Holds secrets in a mutex-guarded map, where storing under an existing key replaces its secret
 * and removing an absent key still succeeds.
 */
#include "engine/platform/MemoryCredentialStore.h"

namespace engine::platform {

Status MemoryCredentialStore::Store(std::string_view key, std::string_view secret) {
    // The same rule as the secret service, so code tested on this store behaves alike there.
    if (secret.find('\0') != std::string_view::npos || key.find('\0') != std::string_view::npos) {
        return engine::Failure("A credential or its key contains a NUL character");
    }
    std::lock_guard lock{mutex};
    secrets.insert_or_assign(std::string{key}, std::string{secret});
    return engine::Ok();
}

std::optional<std::string> MemoryCredentialStore::Lookup(std::string_view key) {
    std::lock_guard lock{mutex};
    auto found = secrets.find(key);
    if (found == secrets.end()) return std::nullopt;
    // The copy is made while the lock is held, so a later Store or Remove on another thread cannot
    // change what the caller got.
    return found->second;
}

Status MemoryCredentialStore::Remove(std::string_view key) {
    std::lock_guard lock{mutex};
    auto found = secrets.find(key);
    if (found != secrets.end()) secrets.erase(found);
    return engine::Ok();
}

}  // namespace engine::platform
