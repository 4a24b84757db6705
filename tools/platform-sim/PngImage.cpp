/*
 * Builds a two-tone checkerboard PNG as a byte string, in layers. Raw pixel rows come first, then
 * a zlib stream of stored blocks around them, then the PNG chunks around that. Each layer has to
 * be complete before the next starts, because checksums cover the finished bytes and a chunk's
 * length precedes its payload.
 */
#include "tools/platform-sim/PngImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace platformsim {
namespace {

// The reflected CRC-32 that PNG uses, taken bytewise through a table built on the first call.
// Reading bytes as unsigned keeps values above 127 from sign-extending into the index.
std::uint32_t Crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> TABLE = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t value = index;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            }
            table[index] = value;
        }
        return table;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) crc = TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::string& bytes) {
    // Starting from 1 makes empty input give 1; the single byte 97 gives low 98 and high 98, so
    // 0x00620062.
    std::uint32_t low = 1, high = 0;
    for (unsigned char byte : bytes) {
        low = (low + byte) % 65521;
        high = (high + low) % 65521;
    }
    return (high << 16) | low;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const std::string& type, const std::string& payload) {
    AppendBigEndian(out, static_cast<std::uint32_t>(payload.size()));
    // The checksum covers type and payload but not the length, so the two are joined before it is
    // taken.
    std::string typed = type + payload;
    out += typed;
    AppendBigEndian(out, Crc32(typed));
}

}  // namespace

std::string MakePlaceholderPng(std::uint32_t seed, int width, int height) {
    std::uint32_t mixed = seed * 2654435761u;
    // Channels fall in 96 to 223 and their dark thirds in 32 to 74, so the squares stay distinct.
    // Seed 1 gives light 145, 217, 151 and dark 48, 72, 50.
    std::array<unsigned char, 3> light = {static_cast<unsigned char>(96 + (mixed & 0x7F)),
                                          static_cast<unsigned char>(96 + ((mixed >> 8) & 0x7F)),
                                          static_cast<unsigned char>(96 + ((mixed >> 16) & 0x7F))};
    std::array<unsigned char, 3> dark = {static_cast<unsigned char>(light[0] / 3),
                                         static_cast<unsigned char>(light[1] / 3),
                                         static_cast<unsigned char>(light[2] / 3)};
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter type: none
        for (int x = 0; x < width; ++x) {
            const auto& colour = ((x / 4 + y / 4) % 2 == 0) ? light : dark;
            raw.append(reinterpret_cast<const char*>(colour.data()), colour.size());
        }
    }

    std::string zlib = "\x78\x01";
    // A stored block's length field has 16 bits, hence the 65535 step; the offset == 0 test still
    // emits one final block for an empty image. The default 16 by 16 picture has 784 raw bytes:
    // one block, length bytes 10 03, complement EF FC.
    for (std::size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
        std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        bool last = offset + length >= raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>((length >> 8) & 0xFF);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>((~length >> 8) & 0xFF);
        zlib.append(raw, offset, length);
        if (last) break;
    }
    AppendBigEndian(zlib, Adler32(raw));

    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, which would otherwise end the literal early.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", zlib);
    AppendChunk(png, "IEND", "");
    return png;
}

}  // namespace platformsim
