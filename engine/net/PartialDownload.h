#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace engine::net {

// The temporary file a download is written to before it is renamed over its target:
// "<target>.part-<pid>-<n>" beside the target, so a folder's owner can tell which process
// wrote it and whether that process is still there.
class PartialDownload {
public:
    // The temporary path of this process's download number `serial` into `target`.
    static std::filesystem::path TemporaryPath(const std::filesystem::path& target,
                                               unsigned serial);
    // The process that writes (or wrote) the temporary file named `fileName`; none when the name
    // is not one of a partial download.
    static std::optional<pid_t> WriterOf(std::string_view fileName);
};

}  // namespace engine::net
