/*
 * Loads a JSON object of strings into a map once, at construction, and answers reads from that map
 * alone. Each change updates the map under the mutex and then rewrites the whole file through
 * SaveLocked. A save goes to a temporary file that is synced, closed and renamed over the target,
 * in that order. A file that failed to load sets a flag, which makes the next save move it aside
 * first.
 */
#include "engine/platform/Preferences.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine::platform {

namespace {

// Reads errno, so call it right after the failed call, before any cleanup that may change it.
std::string ErrnoText(std::string_view what, const std::filesystem::path& path) {
    return std::string{what} + " " + path.string() + ": " + std::strerror(errno);
}

// Writes all of `bytes` to `descriptor`, retrying short writes.
bool WriteAll(int descriptor, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Syncs the folder so the rename itself survives a power loss.
void SyncFolder(const std::filesystem::path& folder) {
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// A trial dump does the check, since nlohmann's default dump throws on bytes that are not UTF-8.
// SetString runs it first because such text in the map would make the dump in SaveLocked throw.
bool IsValidUtf8(std::string_view text) {
    try {
        (void)nlohmann::json(std::string{text}).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file{std::move(file)} {
    Load();
}

void Preferences::Load() {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;

    std::ifstream stream{file, std::ios::binary};
    std::stringstream content;
    content << stream.rdbuf();
    bool readable = stream.good() || stream.eof();

    nlohmann::json document;
    if (readable) {
        // With exceptions off, a parse error yields a discarded value, which is not an object; an
        // empty file therefore counts as unreadable too.
        document = nlohmann::json::parse(content.str(), nullptr, false);
        readable = document.is_object();
    }
    if (readable) {
        // Every value is checked before any is copied, so one non-string entry, as in {"a": "x",
        // "b": 1}, leaves the store empty rather than half loaded.
        for (const auto& [key, value] : document.items()) {
            if (!value.is_string()) {
                readable = false;
                break;
            }
        }
    }
    if (!readable) {
        // The contents are not echoed: a damaged file may still hold private values.
        log::Warning("Preferences file " + file.string() +
                     " is not a JSON object of strings; starting empty and keeping it as " +
                     file.filename().string() + ".corrupt at the next save");
        fileUnreadable = true;
        return;
    }
    for (const auto& [key, value] : document.items()) values.emplace(key, value.get<std::string>());
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock{mutex};
    auto found = values.find(key);
    return found == values.end() ? std::string{fallback} : found->second;
}

bool Preferences::HasKey(std::string_view key) const {
    std::lock_guard lock{mutex};
    return values.find(key) != values.end();
}

Status Preferences::SetString(std::string_view key, std::string_view value) {
    if (!IsValidUtf8(key) || !IsValidUtf8(value)) {
        return engine::Failure("Preferences refused a key or value that is not UTF-8");
    }
    std::lock_guard lock{mutex};
    // The map changes before the save, so when saving fails the new value is still returned by
    // GetString and goes out with the next save.
    values.insert_or_assign(std::string{key}, std::string{value});
    return SaveLocked();
}

Status Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock{mutex};
    auto found = values.find(key);
    if (found == values.end()) return engine::Ok();
    values.erase(found);
    return SaveLocked();
}

Status Preferences::Save() {
    std::lock_guard lock{mutex};
    return SaveLocked();
}

// The caller must hold the mutex. It is not recursive, so this must not call Save or another
// locking method.
Status Preferences::SaveLocked() {
    auto fail = [](std::string text) {
        log::Error(text);
        return engine::Failure(std::move(text));
    };

    std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent path, which could be neither created nor opened for
    // syncing.
    if (folder.empty()) folder = ".";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("Cannot create the folder " + folder.string() + ": " + error.message());

    if (fileUnreadable) {
        std::filesystem::path keep = file;
        keep += ".corrupt";
        std::filesystem::rename(file, keep, error);
        // A rename that failed because the file has since vanished is no error, as nothing is left
        // to preserve. Otherwise the flag stays set and the next save tries again.
        if (error && std::filesystem::exists(file)) {
            return fail("Cannot move the unreadable preferences file aside: " + error.message());
        }
        fileUnreadable = false;
    }

    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) document[key] = value;
    std::string bytes = document.dump(2) + "\n";

    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp replaces the six X characters in place, so the real name is read from the pattern
    // afterwards.
    std::string pattern = (folder / (file.filename().string() + ".tmp-XXXXXX")).string();
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) return fail(ErrnoText("Cannot create a temporary file in", folder));
    std::filesystem::path temporary = pattern;

    // Syncing before the rename keeps a power loss from leaving the new name on incomplete data.
    bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    std::string writeError = written ? std::string{} : ErrnoText("Cannot write", temporary);
    // The descriptor is closed even after a failed write, but a close error is reported only when
    // no earlier one exists.
    if (::close(descriptor) != 0 && written) {
        written = false;
        writeError = ErrnoText("Cannot close", temporary);
    }
    if (!written) {
        std::filesystem::remove(temporary, error);
        return fail(writeError);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        // The text is built before the removal, which could overwrite errno.
        std::string text = ErrnoText("Cannot replace", file);
        std::filesystem::remove(temporary, error);
        return fail(text);
    }
    SyncFolder(folder);
    return engine::Ok();
}

}  // namespace engine::platform
