#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace engine::platform {

// A key-value store of strings kept in one JSON object file (by default
// <dataFolder>/preferences.json, see AppFolders). Every write is saved at once, so a process that
// is killed keeps what it wrote; Save() exists for callers that want to save explicitly and
// repeats the last write. Saving writes a temporary file beside the target, syncs it and renames
// it over the target, so the file on disk is always either the old or the new store and the
// target is never opened for writing. A file that cannot be read as a JSON object of strings is
// logged once and the store starts empty; the unreadable file is moved to "<name>.corrupt" at
// the first save, never overwritten. Safe to use from any thread.
class Preferences {
public:
    // Reads `file`; a missing file is an empty store.
    explicit Preferences(std::filesystem::path file);

    // The stored value, or `fallback` when the key is absent.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    // Stores `value` (UTF-8; other bytes are refused) under `key` and saves.
    Status SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    // Removes `key` and saves; removing an absent key succeeds without writing.
    Status DeleteKey(std::string_view key);
    // Writes the whole store to the file.
    Status Save();

    const std::filesystem::path& File() const { return file; }

private:
    void Load();
    Status SaveLocked();

    std::filesystem::path file;
    mutable std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
    // Set while the file on disk could not be read; it is moved aside before the next save.
    bool fileUnreadable = false;
};

}  // namespace engine::platform
