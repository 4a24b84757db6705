/*
 * Turns a client id's decimal text into an int, or nothing when a check fails.
 */
#include "engine/realtime/ClientIdText.h"

namespace engine::realtime {

std::optional<int> ClientIdText::Parse(std::string_view text) {
    // Ten digits give at most 9999999999, which the 64-bit sum holds; "0" passes, "07" does not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char character : text) {
        if (character < '0' || character > '9') return std::nullopt;
        value = value * 10 + (character - '0');
    }
    if (value >= LIMIT) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace engine::realtime
