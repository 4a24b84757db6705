#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine::realtime {

// The rules of a room's client-id counter, the decimal text of the next id stored in the room's
// bucket. Anyone holding the room's credential can write it, so a value is never trusted: what
// is not a plain decimal in range is repaired, and ids come out of a 64-bit sum that cannot
// overflow. The counter only spreads joins over ids; each id is still claimed by a create-only
// key, so no two clients ever hold one id (docs/realtime.md).
class ClientCounter {
public:
    // Ids are 0 up to, not including, this; the counter's value is at most this.
    static constexpr int LIMIT = std::numeric_limits<std::int32_t>::max();

    // The next id the text names: digits only (no sign, space or leading zero) and below LIMIT.
    static std::optional<int> Parse(std::string_view text);
    // The counter's text after `id` was handed out.
    static std::string Following(int id);
    // Where a broken counter (or one whose id was already claimed) starts again: past every id
    // handed out in order from 0, which the key's revision (a count of the bucket's writes)
    // bounds, and past `atLeast`. Folded into range when the bucket has seen LIMIT writes.
    static int Restart(std::uint64_t revision, int atLeast);
};

}  // namespace engine::realtime
