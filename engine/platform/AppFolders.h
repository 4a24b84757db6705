#pragma once

#include "engine/core/Result.h"
#include "engine/platform/Forward.h"

#include <filesystem>

namespace engine::platform {

// The app's persistent folders: the data folder from the settings, with the preferences file
// and the file cache at its top level.
class AppFolders {
public:
    explicit AppFolders(std::filesystem::path dataFolder);
    static AppFolders FromSettings(const Settings& settings);

    // Creates the data folder and the cache folder when missing, private to the user.
    Status Ensure() const;

    const std::filesystem::path& DataFolder() const { return dataFolder; }
    // <dataFolder>/cache
    std::filesystem::path CacheFolder() const;
    // <dataFolder>/preferences.json
    std::filesystem::path PreferencesFile() const;

private:
    std::filesystem::path dataFolder;
};

}  // namespace engine::platform
