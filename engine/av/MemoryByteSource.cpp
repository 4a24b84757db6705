/*
 * Serves reads from memory, cut short at the end: with 10 bytes held, a read of 8 at offset 6
 * copies 4.
 */
#include "engine/av/MemoryByteSource.h"

#include <algorithm>
#include <cstring>

namespace engine::av {

Result<std::size_t> MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset >= bytes.size()) return std::size_t{0};
    std::size_t count = std::min<std::size_t>(into.size(), bytes.size() - offset);
    std::memcpy(into.data(), bytes.data() + offset, count);
    return count;
}

}  // namespace engine::av
