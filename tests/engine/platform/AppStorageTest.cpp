#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/AppStorage.h"
#include "engine/platform/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

namespace engine::platform {
namespace {

using test::TemporaryFolder;

// What a headset killed half-way through a download leaves: the temporary file, unlocked. Its
// name carries this very process's id, as a reused id would after a restart.
TEST(AppStorageTest, OpeningClearsTheCacheOfDownloadsThatNoWriterHolds) {
    TemporaryFolder folder;
    auto settings = Settings::Parse(R"({"dataFolder": "data"})", folder.Path());
    ASSERT_TRUE(settings);
    std::filesystem::path cache = AppFolders::FromSettings(settings.Value()).CacheFolder();
    std::filesystem::create_directories(cache);
    const std::string own = std::to_string(::getpid());
    const std::string leftover = "model.glb.part-" + own + "-0";
    const std::string live = "audio.wav.part-" + own + "-1";
    for (const std::string& name : {std::string("model.glb"), leftover, live}) {
        std::ofstream(cache / name) << "bytes";
    }
    // A download under way holds its file locked, as the https client does.
    const int writer = ::open((cache / live).c_str(), O_WRONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    LogCapture capture;
    ASSERT_TRUE(AppStorage::Open(settings.Value()));
    AppStorage::Close();
    ::close(writer);
    EXPECT_FALSE(std::filesystem::exists(cache / leftover));
    EXPECT_TRUE(std::filesystem::exists(cache / "model.glb"));
    EXPECT_TRUE(std::filesystem::exists(cache / live)) << "its writer holds it";
}

}  // namespace
}  // namespace engine::platform
