#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/AppStorage.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace engine::platform {
namespace {

using test::TemporaryFolder;

// The download of a headset that was killed half-way: its process id is free again.
std::string LeftoverOfAFinishedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return "model.glb.part-" + std::to_string(child) + "-0";
}

TEST(AppStorageTest, OpeningClearsTheCacheOfDownloadsLeftByProcessesThatAreGone) {
    TemporaryFolder folder;
    auto settings = Settings::Parse(R"({"dataFolder": "data"})", folder.Path());
    ASSERT_TRUE(settings);
    std::filesystem::path cache = AppFolders::FromSettings(settings.Value()).CacheFolder();
    std::filesystem::create_directories(cache);
    const std::string leftover = LeftoverOfAFinishedProcess();
    const std::string live = "audio.wav.part-" + std::to_string(::getpid()) + "-1";
    for (const std::string& name : {std::string("model.glb"), leftover, live}) {
        std::ofstream(cache / name) << "bytes";
    }

    LogCapture capture;
    ASSERT_TRUE(AppStorage::Open(settings.Value()));
    AppStorage::Close();
    EXPECT_FALSE(std::filesystem::exists(cache / leftover));
    EXPECT_TRUE(std::filesystem::exists(cache / "model.glb"));
    EXPECT_TRUE(std::filesystem::exists(cache / live)) << "a download of this process may be live";
}

}  // namespace
}  // namespace engine::platform
