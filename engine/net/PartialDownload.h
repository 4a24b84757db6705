#pragma once

#include <filesystem>
#include <string_view>

namespace engine::net {

// The temporary file a download is written to before it is renamed over its target:
// "<target>.part-<pid>-<n>" beside the target, unique across processes. Its writer holds an
// exclusive flock on it from creation to rename, so a folder's owner can tell a live download
// from one whose process was killed (whose lock went with it) without trusting process ids,
// which are reused.
class PartialDownload {
public:
    // The temporary path of this process's download number `serial` into `target`.
    static std::filesystem::path TemporaryPath(const std::filesystem::path& target,
                                               unsigned serial);
    // Whether `fileName` is the name of a partial download's temporary file.
    static bool IsTemporaryName(std::string_view fileName);
};

}  // namespace engine::net
