#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

namespace engine::platform {
namespace {

using test::TemporaryFolder;

TEST(AppFoldersTest, CreatesThePrivateDataFolderWithItsCache) {
    TemporaryFolder folder;
    auto settings = Settings::Parse(R"({"dataFolder": "deep/orvel3d"})", folder.Path());
    ASSERT_TRUE(settings);
    AppFolders folders = AppFolders::FromSettings(settings.Value());
    std::filesystem::path data = folder.Path() / "deep/orvel3d";
    EXPECT_EQ(folders.DataFolder(), data);
    EXPECT_EQ(folders.CacheFolder(), data / "cache");
    EXPECT_EQ(folders.PreferencesFile(), data / "preferences.json");

    ASSERT_TRUE(folders.Ensure());
    EXPECT_TRUE(std::filesystem::is_directory(folders.CacheFolder()));
    auto permissions = std::filesystem::status(data).permissions();
    EXPECT_EQ(
        permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
        std::filesystem::perms::none);
    EXPECT_TRUE(folders.Ensure()) << "an existing folder is fine";
}

TEST(AppFoldersTest, AFileInTheWayIsAnError) {
    TemporaryFolder folder;
    test::WriteFile(folder.Path() / "data", "not a folder");
    Status status = AppFolders{folder.Path() / "data"}.Ensure();
    EXPECT_FALSE(status);
    EXPECT_NE(status.ErrorText().find("data"), std::string::npos);
}

}  // namespace
}  // namespace engine::platform
