// Files that outside input names, replaced by what an attacker would put there: each is refused
// with its message through the path a headset takes, within a bound on the memory the attempt
// takes. The figures are printed for the record.

#include "tests/engine/platform/EnvironmentOverride.h"
#include "tests/engine/platform/TemporaryFolder.h"
#include "tests/support/ResidentMemory.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AppLauncher.h"
#include "engine/platform/FileCache.h"
#include "engine/platform/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace engine::platform {
namespace {

using test::EnvironmentOverride;
using test::TemporaryFolder;
using test::WriteFile;
using test_support::ResidentMemory;

// A file of `size` bytes that takes no room on disk.
void SparseFile(const std::filesystem::path& path, std::uint64_t size) {
    // `ftruncate` grows the new, empty file to `size` without writing data, so a size check sees
    // the full length. The ASSERT macros return from the function they stand in, which must
    // therefore be void; a failure here ends this helper, not the test that called it.
    const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(size)), 0);
    ::close(descriptor);
}

// What a path of the headset made of the input: an error text, or "" when it was taken.
using Attempt = std::function<std::string()>;

std::string SettingsError(const std::filesystem::path& file) {
    auto loaded = Settings::LoadFile(file);
    return loaded ? std::string{} : loaded.ErrorText();
}

// The settings file `file` naming `caFile` as its CA file.
std::string SettingsNamingCaFile(const std::filesystem::path& file, const std::string& caFile) {
    // The name goes into the JSON unescaped, so it must hold no quote or backslash. A relative
    // name is looked up beside the settings file: with "pipe", the expected message names the full
    // path of the pipe under the temporary root.
    WriteFile(file, R"({"http": {"caFile": ")" + caFile + R"("}})");
    return SettingsError(file);
}

TEST(HostileInputTest, FilesNamedByOutsideInputAreRefusedWithinAMemoryBound) {
    TemporaryFolder folder;
    const std::filesystem::path root = folder.Path();
    const std::filesystem::path settings = root / "settings.json";
    const std::filesystem::path pipe = root / "pipe";
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Both sizes lie just past the limits quoted in the messages: 5u << 20 is 5242880 bytes
    // against 4194304, and 2u << 20 is 2097152 against 1048576.
    SparseFile(root / "huge.pem", 5u << 20);
    SparseFile(root / "huge.json", 2u << 20);
    std::filesystem::create_directories(root / "registry");
    // /dev/zero never reports an end, so code that reads to the end of the file through this link
    // would take memory without limit.
    std::filesystem::create_symlink("/dev/zero", root / "registry" / "com.example.zero.json");
    std::filesystem::create_directories(root / "cache");
    std::filesystem::create_symlink("/dev/zero", root / "cache" / "PF-1001.glb");
    std::filesystem::create_directories(root / "assets" / "settings");
    std::filesystem::create_symlink("/dev/zero", root / "assets" / "settings" / "Zero.json");

    // `attempt` is stored as a function so that its work happens inside the measured part of the
    // loop. `error` need only occur somewhere in the text, and is a std::string because some
    // entries are built from the temporary path.
    struct Case {
        const char* name;
        Attempt attempt;
        std::string error;
    };
    const Case cases[] = {
        {"the settings file is /dev/zero", [] { return SettingsError("/dev/zero"); },
         "Cannot read the settings file: /dev/zero is not a regular file"},
        {"the settings file is a pipe", [&] { return SettingsError(pipe); },
         "is not a regular file"},
        {"the settings file is 2 MB", [&] { return SettingsError(root / "huge.json"); },
         "is larger than 1048576 bytes"},
        {"http.caFile is /dev/zero", [&] { return SettingsNamingCaFile(settings, "/dev/zero"); },
         "\"http.caFile\" cannot be used: /dev/zero is not a regular file"},
        {"http.caFile is a pipe", [&] { return SettingsNamingCaFile(settings, "pipe"); },
         "\"http.caFile\" cannot be used: " + pipe.string() + " is not a regular file"},
        {"http.caFile is a folder", [&] { return SettingsNamingCaFile(settings, "registry"); },
         "\"http.caFile\" cannot be used"},
        {"http.caFile is 5 MB", [&] { return SettingsNamingCaFile(settings, "huge.pem"); },
         "is larger than 4194304 bytes"},
        {"the https client is given /dev/zero as its CA file",
         [] {
             // `Configure` is used here only as a yes or no, so the reason has to come from the
             // log; the capture must exist before the call.
             LogCapture capture;
             net::HttpSettings given;
             given.caFile = "/dev/zero";
             return net::HttpClient(given).Configure(given) ? std::string{} : capture.Text();
         },
         "cannot read the CA file: /dev/zero is not a regular file"},
        {"an app manifest links to /dev/zero",
         [&] {
             // The fixed text comes from this lambda, not from the launcher, so this case checks
             // the refusal and the memory, not a reason.
             auto intent = AppLauncher(root / "registry").FindLaunchIntent("com.example.zero");
             return intent ? std::string{} : std::string("no launch intent");
         },
         "no launch intent"},
        {"a cache entry links to /dev/zero",
         [&] {
             // The message differs from the other link cases: the cache turns down the link
             // itself, whatever it points to.
             auto read = FileCache::Read(root / "cache" / "PF-1001.glb");
             return read ? std::string{} : read.ErrorText();
         },
         "is a symbolic link, not a regular file"},
        {"a settings asset file links to /dev/zero",
         [&] {
             // The asset folder is found through the environment, so the override has to be in
             // place before `LoadAsset` and lasts until this lambda returns.
             EnvironmentOverride assets{"ORVEL_ASSETS", (root / "assets").string()};
             LogCapture capture;
             return Settings().LoadAsset("Zero") ? std::string{} : capture.Text();
         },
         "Settings asset file cannot be read: " + (root / "assets/settings/Zero.json").string() +
             " is not a regular file"},
    };
    // Tells whether the peak can be reset at all. When it cannot, a peak from earlier work could
    // be charged to a case, so the bound below is skipped, while the refusals and their messages
    // are still checked.
    const bool measured = ResidentMemory::ResetPeak();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Freed memory goes back to the system first, so the attempt cannot hide in it.
        ::malloc_trim(0);
        // The peak is reset before each attempt so that one case is not charged for another. The
        // cost is the peak minus the level just before: a start of 40 MB and a peak of 43 MB count
        // as 3 MB, even if the memory has been freed again by then.
        ResidentMemory::ResetPeak();
        const std::uint64_t before = ResidentMemory::CurrentBytes();
        const std::string error = entry.attempt();
        const std::uint64_t taken = ResidentMemory::PeakBytes() - before;
        // An empty text means the input was accepted, which gets its own short failure message.
        // These are EXPECT checks, so one failing case does not keep the later ones from running.
        EXPECT_NE(error, "") << "taken";
        EXPECT_NE(error.find(entry.error), std::string::npos) << error;
        std::printf("%-56s %6.1f MB taken\n", entry.name, double(taken) / (1 << 20));
        // The bound is 16777216 bytes, four times the larger file limit of 4194304, which leaves
        // room for a limited read but not for an endless one.
        if (measured) EXPECT_LT(taken, std::uint64_t(16) << 20);
    }
}

}  // namespace
}  // namespace engine::platform
