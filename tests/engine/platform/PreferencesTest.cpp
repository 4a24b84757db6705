/*
 * Checks that preferences survive on disk and that no failure costs the user the data already
 * there. Most tests write through one `Preferences` object and read through a second one on the
 * same path, so the values can only have come from the file. `SetString` and `DeleteKey` save at
 * once, without a call to `Save`. The later tests look at the folder itself, for leftover
 * temporary files, file permissions and the copy kept of a damaged file.
 */
#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

namespace engine::platform {
namespace {

using test::ReadFile;
using test::TemporaryFolder;
using test::WriteFile;

// The order of a directory listing is unspecified, so the names are sorted. Comparing the whole
// list with the expected one exposes a leftover file of whatever name.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{folder})
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

size_t CountAt(const LogCapture& capture, LogLevel level) {
    size_t count = 0;
    for (const auto& entry : capture.Entries()) count += entry.level == level ? 1 : 0;
    return count;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder. `folder` must
// be declared before `file`, whose initializer uses it. The "data" folder is not created here, so
// the first save has to make it.
class PreferencesTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path file = folder.Path() / "data" / "preferences.json";
};

TEST_F(PreferencesTest, ValuesSurviveANewInstance) {
    struct Case {
        std::string key;
        std::string value;
    };
    // Covers what a JSON file must escape or keep apart: quotes, backslashes, line ends, text
    // beyond ASCII in keys and values, and an empty value, which must not come back as the
    // fallback.
    const std::vector<Case> cases = {
        {"lastUrlUsed", "acme.test"},
        {"empty", ""},
        {"loggedInUserName", "Zoë Ångström 山田 🎧"},
        {"urlCache", R"({"acme.test":"2024-05-01T10:00:00+02:00","a\"b":"\\"})"},
        {"lines", "one\ntwo\r\n\tthree"},
        {"clé ключ", "unicode key"},
        {"long", std::string(100000, 'x')},
    };
    {
        Preferences preferences{file};
        for (const auto& item : cases)
            ASSERT_TRUE(preferences.SetString(item.key, item.value)) << item.key;
    }
    Preferences reopened{file};
    for (const auto& item : cases) {
        EXPECT_TRUE(reopened.HasKey(item.key)) << item.key;
        EXPECT_EQ(reopened.GetString(item.key, "fallback"), item.value) << item.key;
    }
    EXPECT_TRUE(nlohmann::json::parse(ReadFile(file)).is_object());
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreAndIsNotCreatedByReads) {
    LogCapture capture;
    Preferences preferences{file};
    EXPECT_FALSE(preferences.HasKey("refreshTokenExpires"));
    EXPECT_EQ(preferences.GetString("refreshTokenExpires"), "");
    EXPECT_EQ(preferences.GetString("refreshTokenExpires", "never"), "never");
    // Deleting a key that does not exist counts as success and must not write a file either. A
    // missing file is the normal first start, so nothing is logged.
    EXPECT_TRUE(preferences.DeleteKey("refreshTokenExpires"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(PreferencesTest, DeleteAndOverwritePersist) {
    {
        Preferences preferences{file};
        ASSERT_TRUE(preferences.SetString("a", "1"));
        ASSERT_TRUE(preferences.SetString("b", "2"));
        ASSERT_TRUE(preferences.SetString("a", "3"));
        ASSERT_TRUE(preferences.DeleteKey("b"));
        EXPECT_FALSE(preferences.HasKey("b"));
    }
    Preferences reopened{file};
    EXPECT_EQ(reopened.GetString("a"), "3");
    EXPECT_FALSE(reopened.HasKey("b"));
}

TEST_F(PreferencesTest, RefusesTextThatIsNotUtf8AndKeepsSaving) {
    Preferences preferences{file};
    // The bytes ff and fe never occur in UTF-8, and c3 opens a two-byte character that is cut off
    // here. Value and key are both checked, since either would end up in the file.
    EXPECT_FALSE(preferences.SetString("bad", std::string{"\xff\xfe", 2}));
    EXPECT_FALSE(preferences.SetString(std::string{"\xc3", 1}, "value"));
    EXPECT_FALSE(preferences.HasKey("bad"));
    // A refused entry must not linger in memory, where it could spoil every later save; this save
    // has to succeed on the same object.
    ASSERT_TRUE(preferences.SetString("good", "yes"));
    EXPECT_EQ(Preferences{file}.GetString("good"), "yes");
}

// Each save replaces the file by a rename: a second link to the old file keeps the old bytes,
// which an in-place write would have changed, and no temporary file is left behind.
TEST_F(PreferencesTest, SavesReplaceTheFileInsteadOfWritingIntoIt) {
    Preferences preferences{file};
    ASSERT_TRUE(preferences.SetString("lastUrlUsed", "old.test"));
    std::string oldBytes = ReadFile(file);
    std::filesystem::path link = folder.Path() / "link-to-old.json";
    // The link keeps the old file's content reachable after the name `file` points to a new one.
    std::filesystem::create_hard_link(file, link);

    ASSERT_TRUE(preferences.SetString("lastUrlUsed", "new.test"));
    ASSERT_TRUE(preferences.Save());

    EXPECT_EQ(ReadFile(link), oldBytes);
    EXPECT_EQ(Preferences{file}.GetString("lastUrlUsed"), "new.test");
    EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"preferences.json"});
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 0077 picks the rights of group and others: mode 0600 gives 0, while 0644 would give
    // 044 and fail.
    EXPECT_EQ(status.st_mode & 0077, 0u) << "preferences are private to the user";
}

// A write that fails half-way (here: the file size limit, as on a full disk) leaves the old file
// whole and removes the partial temporary file.
TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileIntact) {
    Preferences preferences{file};
    ASSERT_TRUE(preferences.SetString("lastUrlUsed", "acme.test"));
    std::string oldBytes = ReadFile(file);

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with an error instead. It is therefore ignored before the limit drops and
    // restored only after the limit is back.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    LogCapture capture;
    // The value alone is 65536 bytes against a limit of 4096, so the write cannot finish. The
    // limit holds for the whole process, so it is lifted before the checks, which may write output
    // of their own.
    Status status = preferences.SetString("urlCache", std::string(64 * 1024, 'c'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(status);
    EXPECT_FALSE(status.ErrorText().empty());
    EXPECT_EQ(CountAt(capture, LogLevel::Error), 1u);
    EXPECT_EQ(ReadFile(file), oldBytes);
    EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideAndNeverOverwritten) {
    const std::vector<std::string> damaged = {
        "{\"lastUrlUsed\": \"acme.te",            // cut off mid-write by another program
        "not json at all",                        //
        "[\"lastUrlUsed\", \"acme.test\"]",       // JSON, but not an object
        "{\"refreshTokenExpires\": 1714550400}",  // a value that is not a string
        "",                                       // an empty file
    };
    // Each round puts new damage at the same path and needs a new `Preferences` object, as the
    // file is judged when it is loaded.
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        std::filesystem::create_directories(file.parent_path());
        // Removes the copy kept in the round before, so that the check below sees only what this
        // round set aside.
        std::filesystem::remove(file.string() + ".corrupt");
        WriteFile(file, bytes);

        LogCapture capture;
        Preferences preferences{file};
        EXPECT_FALSE(preferences.HasKey("lastUrlUsed"));
        EXPECT_EQ(preferences.GetString("refreshTokenExpires", "none"), "none");
        EXPECT_EQ(ReadFile(file), bytes) << "reading must not rewrite the damaged file";

        ASSERT_TRUE(preferences.SetString("loggedInUserName", "Ada Lovelace"));
        // The second save matters: by now the file is good, so it must not be moved aside over the
        // damaged copy. That is why `.corrupt` must still hold the original bytes and only one
        // warning may be logged.
        ASSERT_TRUE(preferences.SetString("lastUrlUsed", "acme.test"));
        EXPECT_EQ(CountAt(capture, LogLevel::Warning), 1u);
        EXPECT_EQ(ReadFile(file.string() + ".corrupt"), bytes);
        Preferences reopened{file};
        EXPECT_EQ(reopened.GetString("loggedInUserName"), "Ada Lovelace");
        EXPECT_EQ(reopened.GetString("lastUrlUsed"), "acme.test");
    }
}

}  // namespace
}  // namespace engine::platform
