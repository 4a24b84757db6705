#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace engine::realtime {

// A client id as the room's subjects and keys carry it: decimal, as the platform hands it out.
// Only a plain decimal in range is read, so no other text names a client.
class ClientIdText {
public:
    // Ids are 0 up to, not including, this.
    static constexpr int LIMIT = std::numeric_limits<std::int32_t>::max();

    // The id the text names: digits only (no sign, space or leading zero) and below LIMIT.
    static std::optional<int> Parse(std::string_view text);
};

}  // namespace engine::realtime
