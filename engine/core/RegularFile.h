#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// Reads files that outside input names (a settings file, the files it names, cache entries) with
// a bound: only a regular file is read, and only up to a size, so that "/dev/zero", a pipe or a
// huge file in its place is an error rather than a read without end.
class RegularFile {
public:
    enum class Links { Follow, Refuse };

    // The whole file, or why not: it cannot be opened, it is no regular file (checked on the
    // opened descriptor, so a file swapped after a check is caught too; with Links::Refuse a
    // symbolic link at `path` is refused as well), or it holds more than `maxBytes`. The error
    // names the path, never the contents.
    static Result<std::string> Read(const std::filesystem::path& path, std::uint64_t maxBytes,
                                    Links links = Links::Follow);
};

}  // namespace engine
