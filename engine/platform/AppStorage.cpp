/*
 * Opens and closes the app's process-wide pair of stores, held in static pointers that the
 * accessors dereference. Open prepares the folders, clears leftover downloads and then builds both
 * stores; until it has run, and again after Close, the accessors fail their assertion.
 */
#include "engine/platform/AppStorage.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/FileCache.h"

namespace engine::platform {

Status AppStorage::Open(const Settings& settings) {
    AppFolders folders = AppFolders::FromSettings(settings);
    Status ensured = folders.Ensure();
    // Cleanup needs the folders to exist, so it is skipped when Ensure failed. Its own failure is
    // only logged.
    if (ensured) {
        // A headset killed during a download leaves its temporary file in the cache.
        auto removed = FileCache::RemoveStaleDownloads(folders.CacheFolder());
        if (!removed) log::Error("Could not manage model cache: " + removed.ErrorText());
    }
    // Both stores are opened even when the folders failed, so IsOpen can be true while Open
    // returns an error.
    preferences = std::make_unique<Preferences>(folders.PreferencesFile());
    credentials = CredentialStore::Create();
    return ensured;
}

bool AppStorage::IsOpen() {
    return preferences && credentials;
}

// The reference is valid until Close or the next Open destroys the store.
Preferences& AppStorage::Prefs() {
    ENGINE_ASSERT(preferences, "the app's storage is not open");
    return *preferences;
}

CredentialStore& AppStorage::Credentials() {
    ENGINE_ASSERT(credentials, "the app's storage is not open");
    return *credentials;
}

void AppStorage::Close() {
    preferences.reset();
    credentials.reset();
}

}  // namespace engine::platform
