#pragma once

#include "engine/core/Result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

// Where a file's creation time came from: its birth time where the file system records one,
// else its last modification (which for a cache file, written once, is when it was stored).
enum class CreationTimeSource { Birth, Modification };

// One file at the top level of the cache folder.
struct CacheFile {
    std::filesystem::path path;
    std::string name;
    // From the last "." of the name, dot included; "" without one.
    std::string extension;
    std::uint64_t size = 0;
    std::chrono::system_clock::time_point creationTime;
    CreationTimeSource creationTimeSource = CreationTimeSource::Birth;
};

// What a cache lookup found for a file id.
struct CacheLookup {
    // <folder>/<id><extension>; the file need not exist.
    std::filesystem::path path;
    // The extension of the id's cached file; "" when none is cached.
    std::string extension;
};

// The file cache shared by the model space and the audio player: the top-level files of one
// folder (AppFolders::CacheFolder()), each named by a file id and the extension of its download.
// Before each load the cache is trimmed to its size limit, oldest files first, never the file
// being asked for.
class FileCache {
public:
    static constexpr std::uint64_t MAX_CACHE_BYTES = 2147483648ull;

    // Whether `id` may name a cache file: 1 to 128 of A-Z, a-z, 0-9, "_" and "-".
    static bool IsValidFileId(std::string_view id);
    // <folder>/<id><extension>; none when the id is not valid or the extension is neither "" nor
    // a "." followed by characters that cannot leave the folder.
    static std::optional<std::filesystem::path> CachePath(const std::filesystem::path& folder,
                                                          std::string_view id,
                                                          std::string_view extension);

    // The regular files at the top level of `folder` (no subfolders, no symbolic links), in the
    // directory's own order.
    static Result<std::vector<CacheFile>> ListFiles(const std::filesystem::path& folder);
    // The extension of the first listed file whose name, cut at its first ".", equals `id`.
    static std::string CachedExtension(const std::vector<CacheFile>& files, std::string_view id);

    // While the listed files total more than `limitBytes`, takes the oldest remaining file (by
    // creation time; equal times keep the listing's order) and deletes it unless its name is
    // `keepFileName`, counting its size as gone either way. Logs "Max cache size reached,
    // clearing oldest files" at each pass. A failure to list or delete ends the trim.
    static Status Trim(const std::filesystem::path& folder, std::string_view keepFileName,
                       std::uint64_t limitBytes = MAX_CACHE_BYTES);
    static Status Trim(std::vector<CacheFile> files, std::string_view keepFileName,
                       std::uint64_t limitBytes = MAX_CACHE_BYTES);

    // Removes the temporary files of downloads whose writer is gone (a headset killed
    // half-way), which would otherwise stay until the size trim. Run when the cache is opened;
    // a download still being written holds its file locked (net::PartialDownload) and is left
    // alone. The number removed, or the first failure to list or delete.
    static Result<std::size_t> RemoveStaleDownloads(const std::filesystem::path& folder);

    // Whether the cache entry at `path` may be read: a regular file itself. A symbolic link, a
    // folder, a device or a pipe in its place is refused (logged) and counts as absent, so the
    // file is downloaded again; the download's rename then replaces the entry, never what a
    // link pointed at.
    static bool IsUsableEntry(const std::filesystem::path& path);
    // Reads a cache file whole. The check is made on the opened file (no link is followed, only
    // a regular file is read), so an entry swapped after IsUsableEntry is refused too, and so is
    // a file over `maxBytes`.
    static Result<std::string> Read(const std::filesystem::path& path,
                                    std::uint64_t maxBytes = MAX_CACHE_BYTES);

    // The lookup run before every load: lists the folder, finds the id's cached extension, trims
    // the cache keeping <id><extension>, and names the file. A listing or trimming failure is
    // logged ("Could not manage model cache: " and the error) and the path found so far is still
    // given. Fails only for an id that is not valid, without touching the folder.
    static Result<CacheLookup> Lookup(const std::filesystem::path& folder, std::string_view fileId,
                                      std::uint64_t limitBytes = MAX_CACHE_BYTES);
};

}  // namespace engine::platform
