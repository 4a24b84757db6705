/*
 * Reads and writes the byte layout of binary messages, lowest byte first whatever the machine's
 * own order. A reader moves an offset forward through a borrowed span; a failed read leaves both
 * the offset and the target as they were. The append functions produce what the reads take back.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace engine::realtime::detail {

// Little-endian reads over a byte span; each read fails (returns false) rather than run past
// the end.
class ByteReader {
public:
    // Borrows the bytes, so their owner has to outlive the reader and the spans from Rest.
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    bool AtEnd() const { return offset == bytes.size(); }
    // Cannot wrap, because the offset never passes the size.
    std::size_t Remaining() const { return bytes.size() - offset; }

    bool ReadU8(std::uint8_t& value) {
        if (Remaining() < 1) return false;
        value = bytes[offset++];
        return true;
    }
    bool ReadU16(std::uint16_t& value) { return ReadLittleEndian(value); }
    bool ReadU32(std::uint32_t& value) { return ReadLittleEndian(value); }
    bool ReadU64(std::uint64_t& value) { return ReadLittleEndian(value); }
    bool ReadFloat(float& value) {
        std::uint32_t raw = 0;
        if (!ReadU32(raw)) return false;
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }
    bool ReadBytes(std::size_t count, std::string& value) {
        // Comparing with what remains avoids the overflow that offset + count could have.
        if (Remaining() < count) return false;
        value.assign(reinterpret_cast<const char*>(bytes.data() + offset), count);
        offset += count;
        return true;
    }
    std::span<const std::uint8_t> Rest() const { return bytes.subspan(offset); }

private:
    template <typename T>
    bool ReadLittleEndian(T& value) {
        if (Remaining() < sizeof(T)) return false;
        value = 0;
        for (std::size_t index = 0; index < sizeof(T); ++index) {
            // The bytes 34 12 (hex) give 0x34 | 0x12 << 8 = 0x1234.
            value |= static_cast<T>(bytes[offset + index]) << (8 * index);
        }
        offset += sizeof(T);
        return true;
    }

    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

template <typename T>
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, T value) {
    for (std::size_t index = 0; index < sizeof(T); ++index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

// Sends the bit pattern, so ReadFloat restores the exact value.
inline void AppendFloat(std::vector<std::uint8_t>& bytes, float value) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    AppendLittleEndian(bytes, raw);
}

}  // namespace engine::realtime::detail
