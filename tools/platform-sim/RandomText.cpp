/*
 * Turns bytes from OpenSSL's generator into text, either as a base64 token or as a short code to
 * type. Both forms draw through one helper that throws when the generator fails, so no text is
 * ever made from unfilled bytes.
 */
#include "tools/platform-sim/RandomText.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace platformsim {
namespace {

std::vector<unsigned char> RandomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

}  // namespace

std::string RandomToken(std::size_t byteCount) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<unsigned char> bytes = RandomBytes(byteCount);
    std::string text;
    unsigned int buffer = 0;
    int bits = 0;
    for (unsigned char byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        // Emits each full group of 6 bits and carries the rest into the next byte.
        while (bits >= 6) {
            bits -= 6;
            text += ALPHABET[(buffer >> bits) & 0x3f];
        }
    }
    // Leftover bits are padded with zeros on the right, without '=' signs: 32 bytes give 42 full
    // characters and one from the last 4 bits, 43 in all.
    if (bits > 0) text += ALPHABET[(buffer << (6 - bits)) & 0x3f];
    return text;
}

std::string RandomUserCode() {
    // Letters that read alike (I, O) are left out so a person can copy the code reliably.
    static constexpr char LETTERS[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::vector<unsigned char> bytes = RandomBytes(8);
    std::string code;
    // The - 1 leaves out the terminator, so 24 letters remain: byte 250 picks index 10, 'L'.
    for (int index = 0; index < 4; ++index) code += LETTERS[bytes[index] % (sizeof(LETTERS) - 1)];
    code += '-';
    for (int index = 4; index < 8; ++index) code += static_cast<char>('0' + bytes[index] % 10);
    return code;
}

}  // namespace platformsim
