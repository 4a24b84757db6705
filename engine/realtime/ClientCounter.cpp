/*
 * Parses, advances and restarts the decimal counter that hands out client ids, keeping parsed and
 * restarted ids below LIMIT.
 */
#include "engine/realtime/ClientCounter.h"

#include <algorithm>

namespace engine::realtime {

std::optional<int> ClientCounter::Parse(std::string_view text) {
    // Ten digits cannot overflow the 64-bit sum, and LIMIT has ten.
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

std::string ClientCounter::Following(int id) {
    return std::to_string(static_cast<std::int64_t>(id) + 1);
}

int ClientCounter::Restart(std::uint64_t revision, int atLeast) {
    // A negative `atLeast` counts as 0. Restart(5, 9) gives 9; a revision equal to LIMIT folds to
    // 0.
    std::uint64_t start =
        std::max<std::uint64_t>(revision, static_cast<std::uint64_t>(std::max(atLeast, 0)));
    return static_cast<int>(start % static_cast<std::uint64_t>(LIMIT));
}

}  // namespace engine::realtime
