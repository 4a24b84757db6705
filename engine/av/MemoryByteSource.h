#pragma once

#include "engine/av/ByteSource.h"

namespace engine::av {

// The bytes of a file already in memory; they must outlive the source.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::optional<std::uint64_t> Size() override { return bytes.size(); }

private:
    std::span<const std::uint8_t> bytes;
};

}  // namespace engine::av
