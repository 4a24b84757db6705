/*
 * Names the temporary file of a download and reads the writing process back out of such a name.
 * The two functions work on one format, the marker, a process id, a dash and a serial number, so a
 * change to one has to be matched in the other.
 */
#include "engine/net/PartialDownload.h"

#include <unistd.h>

#include <charconv>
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

std::optional<pid_t> PartialDownload::WriterOf(std::string_view fileName) {
    // The last marker counts, so a target that itself contains one still parses:
    // "a.part-x.part-12-3" gives 12.
    std::size_t marker = fileName.rfind(MARKER);
    if (marker == std::string_view::npos || marker == 0) return std::nullopt;
    std::string_view rest = fileName.substr(marker + MARKER.size());
    std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !WholeNumber<unsigned>(rest.substr(dash + 1))) {
        return std::nullopt;
    }
    std::optional<pid_t> writer = WholeNumber<pid_t>(rest.substr(0, dash));
    // Zero passes as a number but names no writer, so "a.part-0-1" gives nothing.
    if (!writer || *writer <= 0) return std::nullopt;
    return writer;
}

}  // namespace engine::net
