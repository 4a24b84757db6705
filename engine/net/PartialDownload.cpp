/*
 * Writes and recognises the names of temporary download files, without touching the file system.
 * Both methods must agree on the form, or a file named by one would go unrecognised by the other.
 */
#include "engine/net/PartialDownload.h"

#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>

namespace engine::net {
namespace {

constexpr std::string_view MARKER = ".part-";

// A decimal number filling all of `text`.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
    Number value{};
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit without an error, so the end check is what refuses
    // "12abc".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path PartialDownload::TemporaryPath(const std::filesystem::path& target,
                                                     unsigned serial) {
    std::filesystem::path path = target;
    path += std::string(MARKER) + std::to_string(::getpid()) + "-" + std::to_string(serial);
    return path;
}

bool PartialDownload::IsTemporaryName(std::string_view fileName) {
    // The last marker counts, since the target's own name may contain one: "a.part-b.part-12-3"
    // gives pid 12 and serial 3. With the marker at 0 there is no target name.
    std::size_t marker = fileName.rfind(MARKER);
    if (marker == std::string_view::npos || marker == 0) return false;
    std::string_view rest = fileName.substr(marker + MARKER.size());
    std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !WholeNumber<unsigned>(rest.substr(dash + 1))) {
        return false;
    }
    std::optional<pid_t> writer = WholeNumber<pid_t>(rest.substr(0, dash));
    return writer && *writer > 0;
}

}  // namespace engine::net
