// A second process for the credential store tests: it reads and writes the same keyring as the
// test that starts it, the way a headset does after a restart.
//   probe backend             prints the backend Create() chose and the warnings it logged
//   probe lookup KEY          prints the secret, or exits 3 when there is none
//   probe store KEY SECRET
#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"

#include <cstdio>
#include <string>

int main(int argumentCount, char** arguments) {
    using namespace engine::platform;
    std::string command = argumentCount > 1 ? arguments[1] : "";
    engine::LogCapture capture;
    auto store = CredentialStore::Create();
    if (command == "backend") {
        size_t warnings = 0;
        for (const auto& entry : capture.Entries())
            warnings += entry.level == engine::LogLevel::Warning ? 1 : 0;
        std::printf("%s warnings=%zu\n",
                    store->Backend() == CredentialBackend::Memory ? "memory" : "secret-service",
                    warnings);
        return 0;
    }
    if (command == "lookup" && argumentCount == 3) {
        auto secret = store->Lookup(arguments[2]);
        if (!secret) return 3;
        std::printf("%s", secret->c_str());
        return 0;
    }
    if (command == "store" && argumentCount == 4)
        return store->Store(arguments[2], arguments[3]) ? 0 : 4;
    std::fprintf(stderr, "usage: %s backend | lookup KEY | store KEY SECRET\n", arguments[0]);
    return 2;
}
