#pragma once

#include "engine/platform/CredentialStore.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Settings.h"

#include <memory>

namespace engine::platform {

// The app's two stores, opened once at start: the preferences file of the data folder and the
// credential store (the desktop secret service, or memory only where none runs).
class AppStorage {
public:
    // Opens both stores for the data folder of `settings`, creating the folder when missing, and
    // removes what downloads of processes that are gone left in the file cache. Replaces stores
    // opened before (tests open one per headset).
    static Status Open(const Settings& settings);
    static bool IsOpen();
    // The open stores; Open must have been called.
    static Preferences& Prefs();
    static CredentialStore& Credentials();
    static void Close();

private:
    static inline std::unique_ptr<Preferences> preferences;
    static inline std::unique_ptr<CredentialStore> credentials;
};

}  // namespace engine::platform
