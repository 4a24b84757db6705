/*
 * Derives the cache folder and the preferences file from one data folder path, and creates the two
 * folders on request.
 */
#include "engine/platform/AppFolders.h"

#include "engine/core/Log.h"
#include "engine/platform/Settings.h"

#include <system_error>

namespace engine::platform {

AppFolders::AppFolders(std::filesystem::path dataFolder) : dataFolder{std::move(dataFolder)} {}

AppFolders AppFolders::FromSettings(const Settings& settings) {
    return AppFolders{settings.DataFolder()};
}

std::filesystem::path AppFolders::CacheFolder() const {
    return dataFolder / "cache";
}

std::filesystem::path AppFolders::PreferencesFile() const {
    return dataFolder / "preferences.json";
}

Status AppFolders::Ensure() const {
    // The data folder must come first: creating the cache would make its missing parent too, and
    // the data folder would then not count as created and would miss the permissions below.
    for (const std::filesystem::path& folder : {dataFolder, CacheFolder()}) {
        std::error_code error;
        // False without an error when the folder already exists, and its permissions are then left
        // alone.
        bool created = std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder, error)) {
            std::string text = "Cannot create the folder " + folder.string() +
                               (error ? ": " + error.message() : ": a file is in the way");
            log::Error(text);
            return engine::Failure(text);
        }
        // The data folder holds the user's preferences and downloads; others need not read them.
        if (created) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        }
    }
    return engine::Ok();
}

}  // namespace engine::platform
