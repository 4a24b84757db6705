#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/FileCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace engine::platform {
namespace {

using test::TemporaryFolder;

constexpr std::uint64_t LIMIT = FileCache::MAX_CACHE_BYTES;

// A file of `size` bytes that takes no room on disk.
void SparseFile(const std::filesystem::path& path, std::uint64_t size) {
    const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(size)), 0);
    ::close(descriptor);
}

std::chrono::system_clock::time_point CreationTime(const std::filesystem::path& path) {
    auto files = FileCache::ListFiles(path.parent_path());
    for (const CacheFile& file : files.Value()) {
        if (file.name == path.filename()) return file.creationTime;
    }
    return {};
}

// Makes `path` again until the file system gives it a later creation time than `older`, since
// its clock advances in ticks; gives up after a watchdog deadline.
void SparseFileNewerThan(const std::filesystem::path& path, std::uint64_t size,
                         const std::filesystem::path& older) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto olderTime = CreationTime(older);
    do {
        std::filesystem::remove(path);
        SparseFile(path, size);
    } while (CreationTime(path) <= olderTime && std::chrono::steady_clock::now() < deadline);
    ASSERT_GT(CreationTime(path), olderTime);
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t PassesLogged(const LogCapture& capture) {
    const auto entries = capture.Entries();
    return std::count_if(entries.begin(), entries.end(), [](const LogEntry& entry) {
        return entry.level == LogLevel::Info &&
               entry.message == "Max cache size reached, clearing oldest files";
    });
}

TEST(FileCacheTest, FileIdsAreShortRunsOfSafeCharacters) {
    struct Case {
        std::string id;
        bool valid;
    };
    const Case cases[] = {
        {"abc123", true},
        {"A-b_9", true},
        {std::string(128, 'x'), true},
        {"", false},
        {std::string(129, 'x'), false},
        {"../x", false},
        {"a.glb", false},
        {"a/b", false},
        {"a b", false},
        {"é", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(FileCache::IsValidFileId(entry.id), entry.valid);
    }
    EXPECT_EQ(FileCache::CachePath("/cache", "abc", ".glb"),
              std::filesystem::path("/cache/abc.glb"));
    EXPECT_EQ(FileCache::CachePath("/cache", "abc", ""), std::filesystem::path("/cache/abc"));
    EXPECT_FALSE(FileCache::CachePath("/cache", "abc", "/../x"));
    EXPECT_FALSE(FileCache::CachePath("/cache", "abc", "glb"));
    EXPECT_FALSE(FileCache::CachePath("/cache", "..", ".glb"));
}

TEST(FileCacheTest, ListsTopLevelFilesWithSizeAndExtension) {
    TemporaryFolder folder;
    SparseFile(folder.Path() / "abc.old.glb", 10);
    SparseFile(folder.Path() / "plain", 3);
    std::filesystem::create_directory(folder.Path() / "sub");
    SparseFile(folder.Path() / "sub" / "inner.glb", 5);
    std::filesystem::create_symlink(folder.Path() / "plain", folder.Path() / "link.glb");
    auto files = FileCache::ListFiles(folder.Path());
    ASSERT_TRUE(files) << files.ErrorText();
    std::vector<CacheFile> listed = files.Value();
    std::sort(listed.begin(), listed.end(),
              [](const auto& left, const auto& right) { return left.name < right.name; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "abc.old.glb");
    EXPECT_EQ(listed[0].extension, ".glb");
    EXPECT_EQ(listed[0].size, 10u);
    EXPECT_EQ(listed[1].extension, "");
    EXPECT_FALSE(FileCache::ListFiles(folder.Path() / "missing"));
}

TEST(FileCacheTest, CachedExtensionIsTheFirstFileNamedByTheIdUpToItsFirstDot) {
    auto file = [](std::string name, std::string extension) {
        CacheFile entry;
        entry.name = std::move(name);
        entry.extension = std::move(extension);
        return entry;
    };
    const std::vector<CacheFile> files = {file("abcd.glb", ".glb"), file("abc.old.glb", ".glb"),
                                          file("abc.gltf", ".gltf"), file("xyz", "")};
    EXPECT_EQ(FileCache::CachedExtension(files, "abc"), ".glb");
    EXPECT_EQ(FileCache::CachedExtension(files, "xyz"), "");
    EXPECT_EQ(FileCache::CachedExtension(files, "ab"), "");
}

// The limit is strict: a cache of exactly the limit is left alone, one byte more trims it, and
// the file asked for is never deleted.
TEST(FileCacheTest, TrimsAboveTheLimitOnlyAndNeverTheFileAskedFor) {
    struct Case {
        const char* name;
        std::uint64_t size;
        const char* keep;
        bool deleted;
        std::size_t passes;
    };
    const Case cases[] = {
        {"exactly the limit", LIMIT, "other.glb", false, 0},
        {"one byte over", LIMIT + 1, "other.glb", true, 1},
        {"one byte over, but asked for", LIMIT + 1, "big.glb", false, 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        TemporaryFolder folder;
        SparseFile(folder.Path() / "big.glb", entry.size);
        LogCapture capture;
        ASSERT_TRUE(FileCache::Trim(folder.Path(), entry.keep));
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "big.glb"), !entry.deleted);
        EXPECT_EQ(PassesLogged(capture), entry.passes);
    }
}

TEST(FileCacheTest, DeletesOldestFirstAndCountsTheKeptFileAsGone) {
    constexpr std::uint64_t GIB = 1ull << 30;
    const auto start = std::chrono::system_clock::now();
    struct Case {
        const char* name;
        const char* keep;
        std::vector<std::string> left;
        std::size_t passes;
    };
    // Three files of 1 GiB, "a" oldest: 3 GiB is over the limit, 2 GiB is not.
    const Case cases[] = {
        {"the oldest goes", "c.glb", {"b.glb", "c.glb"}, 1},
        {"the oldest is asked for: it stays, and its size no longer counts",
         "a.glb",
         {"a.glb", "b.glb", "c.glb"},
         1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        TemporaryFolder folder;
        std::vector<CacheFile> files;
        // Listed newest first, so that the order comes from the creation times alone.
        for (const char* name : {"c.glb", "a.glb", "b.glb"}) {
            SparseFile(folder.Path() / name, GIB);
            CacheFile file;
            file.path = folder.Path() / name;
            file.name = name;
            file.size = GIB;
            file.creationTime = start - std::chrono::hours(name[0] == 'a'   ? 3
                                                           : name[0] == 'b' ? 2
                                                                            : 1);
            files.push_back(file);
        }
        LogCapture capture;
        ASSERT_TRUE(FileCache::Trim(files, entry.keep));
        EXPECT_EQ(Names(folder.Path()), entry.left);
        EXPECT_EQ(PassesLogged(capture), entry.passes);
    }
}

TEST(FileCacheTest, LookupNamesTheCachedFileAfterTrimming) {
    TemporaryFolder folder;
    SparseFile(folder.Path() / "zzz.wav", 1);
    SparseFileNewerThan(folder.Path() / "abc.glb", LIMIT, folder.Path() / "zzz.wav");
    auto lookup = FileCache::Lookup(folder.Path(), "abc");
    ASSERT_TRUE(lookup) << lookup.ErrorText();
    EXPECT_EQ(lookup.Value().extension, ".glb");
    EXPECT_EQ(lookup.Value().path, folder.Path() / "abc.glb");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "abc.glb"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "zzz.wav"));

    auto miss = FileCache::Lookup(folder.Path(), "new-id");
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss.Value().path, folder.Path() / "new-id");
    EXPECT_EQ(miss.Value().extension, "");
}

TEST(FileCacheTest, LookupRefusesBadIdsAndLogsAFolderItCannotList) {
    TemporaryFolder folder;
    SparseFile(folder.Path() / "keep.glb", LIMIT + 1);
    EXPECT_FALSE(FileCache::Lookup(folder.Path(), "../keep"));
    EXPECT_FALSE(FileCache::Lookup(folder.Path(), ""));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "keep.glb"));

    LogCapture capture;
    auto lookup = FileCache::Lookup(folder.Path() / "missing", "abc");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup.Value().path, folder.Path() / "missing" / "abc");
    EXPECT_TRUE(capture.Contains("Could not manage model cache: ", LogLevel::Error));
}

// A child process that holds `path` open under an exclusive flock, as a download's writer does,
// until it is killed; its id once it holds the lock.
pid_t LockingWriter(const std::filesystem::path& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) ::_exit(1);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool locked = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return locked ? child : -1;
}

// A temporary file is stale when no writer holds its lock, whatever process id its name carries:
// after a restart that id may be anyone's, even the new headset's own.
TEST(FileCacheTest, RemovesOnlyTheDownloadsThatNoWriterHoldsLocked) {
    TemporaryFolder folder;
    const std::string own = std::to_string(::getpid());
    const std::filesystem::path live = folder.Path() / ("live.glb.part-" + own + "-1");
    const std::filesystem::path killed = folder.Path() / ("killed.glb.part-" + own + "-2");
    const pid_t liveWriter = LockingWriter(live);
    const pid_t killedWriter = LockingWriter(killed);
    ASSERT_GT(liveWriter, 0);
    ASSERT_GT(killedWriter, 0);
    // Killed as by kill -9 half-way through its download: its lock goes with it.
    ::kill(killedWriter, SIGKILL);
    ::waitpid(killedWriter, nullptr, 0);
    struct Entry {
        std::string name;
        bool kept;
    };
    const std::vector<Entry> entries = {
        {"model.glb", true},
        {"model.glb.part-" + own + "-0", false},
        {"x.part-1-7", false},
        {"odd.glb.part-" + own, true},
        {"odd.glb.part-x" + own + "-0", true},
        {"odd.glb.part-" + own + "-0.glb", true},
    };
    for (const Entry& entry : entries) SparseFile(folder.Path() / entry.name, 10);
    std::filesystem::create_directory(folder.Path() / ("folder.part-" + own + "-1"));

    auto removed = FileCache::RemoveStaleDownloads(folder.Path());
    ::kill(liveWriter, SIGKILL);
    ::waitpid(liveWriter, nullptr, 0);
    ASSERT_TRUE(removed) << removed.ErrorText();
    EXPECT_EQ(removed.Value(), 3u);
    EXPECT_TRUE(std::filesystem::exists(live)) << "its writer still holds it";
    EXPECT_FALSE(std::filesystem::exists(killed));
    for (const Entry& entry : entries)
        EXPECT_EQ(std::filesystem::exists(folder.Path() / entry.name), entry.kept) << entry.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / ("folder.part-" + own + "-1")));

    EXPECT_FALSE(FileCache::RemoveStaleDownloads(folder.Path() / "missing"));
}

// Only a regular file itself is a cache entry: a link (to a file inside the cache or outside it),
// a folder or a pipe in its place counts as absent, with a line in the log, and is never read.
TEST(FileCacheTest, EntriesThatAreNotRegularFilesAreRefusedAndLogged) {
    TemporaryFolder folder;
    const std::filesystem::path elsewhere = folder.Path() / "elsewhere.glb";
    SparseFile(elsewhere, 10);
    const std::filesystem::path cache = folder.Path() / "cache";
    std::filesystem::create_directory(cache);
    SparseFile(cache / "PF-1001.glb", 10);
    SparseFile(cache / "PF-1003.glb", 10);
    std::filesystem::create_symlink(elsewhere, cache / "PF-1002.glb");
    std::filesystem::create_symlink(cache / "PF-1003.glb", cache / "PF-1004.glb");
    std::filesystem::create_directory(cache / "PF-1005.glb");
    ASSERT_EQ(::mkfifo((cache / "PF-1006.glb").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool usable;
    };
    for (const Case& entry :
         {Case{"PF-1001.glb", true}, Case{"PF-1002.glb", false}, Case{"PF-1004.glb", false},
          Case{"PF-1005.glb", false}, Case{"PF-1006.glb", false}, Case{"PF-1007.glb", false}}) {
        SCOPED_TRACE(entry.name);
        LogCapture capture;
        EXPECT_EQ(FileCache::IsUsableEntry(cache / entry.name), entry.usable);
        const auto read = FileCache::Read(cache / entry.name);
        EXPECT_EQ(static_cast<bool>(read), entry.usable) << read.ErrorText();
        if (entry.usable) EXPECT_EQ(read.Value(), std::string(10, '\0'));
        // Absent is no refusal: only an entry that is there but not a plain file is logged.
        const bool logged = capture.Text().find(
                                "A cache entry that is not a regular file was "
                                "refused: " +
                                std::string(entry.name)) != std::string::npos;
        EXPECT_EQ(logged, !entry.usable && std::string(entry.name) != "PF-1007.glb");
    }
    EXPECT_FALSE(FileCache::Read(cache / "PF-1001.glb", 9)) << "over its bound";
}

}  // namespace
}  // namespace engine::platform
