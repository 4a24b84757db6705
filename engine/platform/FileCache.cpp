/*
 * Keeps a flat folder of downloaded files within a size limit and maps file ids to paths in it.
 * Lookup ties the parts together: one listing of the folder serves both to find the id's extension
 * and to choose what to trim, and CachePath then builds the path. No index is kept between calls,
 * so the folder itself is the only state and other processes may change it at any time.
 * RemoveStaleDownloads works apart from this, using file locks to tell abandoned temporary files
 * from live ones.
 */
#include "engine/platform/FileCache.h"

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/net/PartialDownload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine::platform {
namespace {

constexpr std::size_t MAX_FILE_ID_LENGTH = 128;
constexpr std::size_t MAX_EXTENSION_LENGTH = 64;

// Seconds and nanoseconds are added before the cast, so the fraction survives as far as the clock
// can hold it: 10 s and 500000000 ns give 10.5 s after the epoch.
std::chrono::system_clock::time_point ToTimePoint(const struct statx_timestamp& stamp) {
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds{stamp.tv_sec} + std::chrono::nanoseconds{stamp.tv_nsec})};
}

std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string{} : name.substr(dot);
}

}  // namespace

// With neither "." nor "/" allowed, an id can't be ".." or name a subfolder, and cutting a file
// name at its first "." can give the id back whole. The ranges are compared directly so that the
// locale has no influence.
bool FileCache::IsValidFileId(std::string_view id) {
    if (id.empty() || id.size() > MAX_FILE_ID_LENGTH) return false;
    return std::all_of(id.begin(), id.end(), [](char character) {
        return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
               (character >= '0' && character <= '9') || character == '_' || character == '-';
    });
}

std::optional<std::filesystem::path> FileCache::CachePath(const std::filesystem::path& folder,
                                                          std::string_view id,
                                                          std::string_view extension) {
    if (!IsValidFileId(id)) return std::nullopt;
    if (!extension.empty()) {
        if (extension.front() != '.' || extension.size() > MAX_EXTENSION_LENGTH)
            return std::nullopt;
        // A "/" would start a new path component, and a NUL would cut the name short in system
        // calls that take C strings. Further dots are harmless: id "abc" with ".." gives the plain
        // name "abc..", not the parent folder.
        if (extension.find('/') != std::string_view::npos ||
            extension.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    std::string name{id};
    name += extension;
    return folder / name;
}

Result<std::vector<CacheFile>> FileCache::ListFiles(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries{folder, error};
    if (error) return engine::Failure("cannot list " + folder.string() + ": " + error.message());
    std::vector<CacheFile> files;
    // The error_code form of increment reports failure instead of throwing. A failed step also
    // turns the iterator into the end iterator, so the loop may stop as if finished; the check
    // after it tells the two apart and keeps a partial list from being returned.
    for (const auto end = std::filesystem::directory_iterator{}; entries != end;
         entries.increment(error)) {
        if (error) break;
        const std::filesystem::path path = entries->path();
        struct statx status {};
        // The link itself is examined, not its target, so the regular-file test below leaves
        // symbolic links out.
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0) {
            if (errno == ENOENT) continue;  // removed while listed
            return engine::Failure("cannot read " + path.string() + ": " + std::strerror(errno));
        }
        if (!S_ISREG(status.stx_mode)) continue;
        CacheFile file;
        file.path = path;
        file.name = path.filename().string();
        file.extension = ExtensionOf(file.name);
        file.size = status.stx_size;
        // statx succeeds even when the file system has no birth time; only the returned mask tells
        // whether stx_btime was filled in.
        if (status.stx_mask & STATX_BTIME) {
            file.creationTime = ToTimePoint(status.stx_btime);
            file.creationTimeSource = CreationTimeSource::Birth;
        } else {
            file.creationTime = ToTimePoint(status.stx_mtime);
            file.creationTimeSource = CreationTimeSource::Modification;
        }
        files.push_back(std::move(file));
    }
    if (error) return engine::Failure("cannot list " + folder.string() + ": " + error.message());
    return std::move(files);
}

// A name without a "." is compared whole, because find then gives npos. An empty result can
// therefore mean a cached file without an extension as well as no cached file.
std::string FileCache::CachedExtension(const std::vector<CacheFile>& files, std::string_view id) {
    for (const CacheFile& file : files) {
        if (std::string_view(file.name).substr(0, file.name.find('.')) == id) return file.extension;
    }
    return {};
}

Status FileCache::Trim(const std::filesystem::path& folder, std::string_view keepFileName,
                       std::uint64_t limitBytes) {
    auto files = ListFiles(folder);
    if (!files) return engine::Failure(files.ErrorText());
    return Trim(std::move(files).Value(), keepFileName, limitBytes);
}

// Works on its own copy of the list, which it sorts, and takes the sizes from the listing without
// reading them again. With a limit of 80 and sizes 50, 40 and 30 from oldest to newest, the total
// of 120 is over, the 50 is deleted, and the remaining 70 ends the loop.
Status FileCache::Trim(std::vector<CacheFile> files, std::string_view keepFileName,
                       std::uint64_t limitBytes) {
    std::uint64_t total = 0;
    for (const CacheFile& file : files) total += file.size;
    std::stable_sort(files.begin(), files.end(), [](const CacheFile& left, const CacheFile& right) {
        return left.creationTime < right.creationTime;
    });
    for (const CacheFile& oldest : files) {
        if (total <= limitBytes) break;
        log::Info("Max cache size reached, clearing oldest files");
        if (oldest.name != keepFileName) {
            std::error_code error;
            // A file that is already gone sets no error, so a deletion by another process does not
            // end the trim.
            std::filesystem::remove(oldest.path, error);
            if (error)
                return engine::Failure("cannot delete " + oldest.path.string() + ": " +
                                       error.message());
        }
        total -= oldest.size;
    }
    return engine::Ok();
}

Result<std::size_t> FileCache::RemoveStaleDownloads(const std::filesystem::path& folder) {
    auto files = ListFiles(folder);
    if (!files) return files.GetError();
    std::size_t removed = 0;
    for (const CacheFile& file : files.Value()) {
        if (!net::PartialDownload::IsTemporaryName(file.name)) continue;
        // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging
        // on a pipe put there since the listing.
        const int descriptor =
            ::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;  // gone meanwhile, or no longer a plain file
        // A live writer holds its file locked; a killed one's lock went with its process.
        // Removed while this lock is held, and only if the name still means the locked file,
        // so a writer that creates its file in between finds it gone and takes another name.
        struct stat opened {
        }, named{};
        // The order counts: the lock is tried first, without waiting, and the identity check means
        // something only once it is held. Equal device and inode numbers show that the name still
        // leads to the opened file and not to a newer one.
        const bool stale = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                           ::fstat(descriptor, &opened) == 0 &&
                           ::lstat(file.path.c_str(), &named) == 0 &&
                           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        std::error_code error;
        // Must come before the close, which gives up the lock. The error stays clear when nothing
        // was removed, so a file still in use is no failure.
        if (stale) std::filesystem::remove(file.path, error);
        ::close(descriptor);
        if (error)
            return engine::Failure("cannot delete " + file.path.string() + ": " + error.message());
        if (stale) ++removed;
    }
    return removed;
}

// A missing entry returns false silently; only something of the wrong type is logged.
bool FileCache::IsUsableEntry(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    if (S_ISREG(status.st_mode)) return true;
    log::Warning("A cache entry that is not a regular file was refused: " +
                 path.filename().string());
    return false;
}

Result<std::string> FileCache::Read(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return RegularFile::Read(path, maxBytes, RegularFile::Links::Refuse);
}

Result<CacheLookup> FileCache::Lookup(const std::filesystem::path& folder, std::string_view fileId,
                                      std::uint64_t limitBytes) {
    if (!IsValidFileId(fileId)) return engine::Failure("not a valid file id");
    CacheLookup lookup;
    auto files = ListFiles(folder);
    if (files) {
        // Copied out before the list is moved into Trim below.
        lookup.extension = CachedExtension(files.Value(), fileId);
        // When nothing is cached this is the bare id, and the trim may then delete any listed file
        // with another name.
        std::string keep{fileId};
        keep += lookup.extension;
        if (Status trimmed = Trim(std::move(files).Value(), keep, limitBytes); !trimmed) {
            log::Error("Could not manage model cache: " + trimmed.ErrorText());
        }
    } else {
        log::Error("Could not manage model cache: " + files.ErrorText());
    }
    // A cached name always fits: it came from a file in this folder, and its extension has no "/".
    auto path = CachePath(folder, fileId, lookup.extension);
    lookup.path = path ? *path : folder / std::string(fileId);
    return std::move(lookup);
}

}  // namespace engine::platform
