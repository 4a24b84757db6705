#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace engine::av {

// Random-access bytes that a media file is read from: memory, or a stream over https. Used by
// one decoding thread at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `into.size()` bytes from `offset`; 0 at the end. May block.
    virtual Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    // The whole length, when known.
    virtual std::optional<std::uint64_t> Size() = 0;
    // True once reading has been given up (its owner is going away).
    virtual bool Aborted() const { return false; }
    // Gives up reading, from any thread: a read under way ends at once with an error.
    virtual void Abort() {}
    // False for bytes that arrive in order while they are read: a demuxer then reads straight
    // through instead of first looking near the end, which would wait for the last bytes.
    virtual bool Seekable() const { return true; }
};

}  // namespace engine::av
