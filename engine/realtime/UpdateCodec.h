#pragma once

#include "engine/core/Result.h"
#include "engine/realtime/WireValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::realtime {

// One tagged value of an update: a property id and its value.
struct UpdateEntry {
    std::uint32_t id = 0;
    WireValue value;
};

// The byte form of a model update (docs/realtime.md): a sequence of entries, each a
// little-endian u32 id, a one-byte type tag and the value.
class UpdateWriter {
public:
    void Write(std::uint32_t id, const WireValue& value) { Append(bytes, id, value); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }
    // Appends one entry to `target`, as Write does to the writer's own bytes.
    static void Append(std::vector<std::uint8_t>& target, std::uint32_t id, const WireValue& value);
    std::vector<std::uint8_t> Take() { return std::move(bytes); }

    // The number of bytes Write adds for this value, id and tag included.
    static std::size_t Length(const WireValue& value);

private:
    std::vector<std::uint8_t> bytes;
};

// Reads a whole update, or says why it was refused: truncated data, an unknown type tag, a bool
// other than 0 or 1, a string longer than MAXIMUM_STRING_BYTES or a number that is not finite
// refuse the whole update, so a refused update is never applied in part.
Result<std::vector<UpdateEntry>> DecodeUpdate(std::span<const std::uint8_t> bytes);

inline constexpr std::size_t MAXIMUM_STRING_BYTES = 1u << 20;

}  // namespace engine::realtime
