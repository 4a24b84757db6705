/*
 * Makes, reads and uses ed25519 key pairs in their base32 text form. A fresh random seed and a
 * decoded one both go through FromRaw, which derives the public key and builds both texts, so a
 * key is encoded the same way wherever it came from. Checked adds the checksum on the way out, and
 * FromSeed compares it on the way in before it looks at the prefix. A failure in making or reading
 * a key gives none; a failure in signing gives an empty string.
 */
#include "tools/room-service/Nkey.h"

#include <nats/nats.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace roomservice {
namespace {

// The top five bits are 18, the base32 digit S, so a seed's text starts with that letter.
constexpr std::uint8_t SEED_PREFIX = 18 << 3;
constexpr char BASE32_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// CRC-16/XMODEM, which nkeys append little-endian.
std::uint16_t Crc16(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        // Each round shifts the top bit out and, when it was set, mixes the polynomial in. The
        // casts cut the promoted int back to 16 bits.
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

std::string Checked(std::vector<std::uint8_t> bytes) {
    std::uint16_t crc = Crc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return Base32Encode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Collects five bits per character and gives out a byte once eight are there. Lower case, padding
// and other characters give none. Bits left over at the end are dropped: 58 characters hold 290
// bits and make 36 bytes.
std::optional<std::vector<std::uint8_t>> Base32Decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char character : text) {
        int value = -1;
        if (character >= 'A' && character <= 'Z') value = character - 'A';
        if (character >= '2' && character <= '7') value = character - '2' + 26;
        if (value < 0) return std::nullopt;
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPointer PrivateKey(const std::array<std::uint8_t, 32>& raw) {
    return KeyPointer(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()),
        &EVP_PKEY_free);
}

}  // namespace

std::string Base32Encode(std::string_view bytes) {
    std::string text;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.push_back(BASE32_DIGITS[(buffer >> bits) & 31]);
        }
    }
    // The last bits are filled with zeros on the right: the byte 0xff gives 7 for its top five
    // bits, then the remaining 111 becomes 11100, the digit 4.
    if (bits > 0) text.push_back(BASE32_DIGITS[(buffer << (5 - bits)) & 31]);
    return text;
}

std::string Base64UrlEncode(std::string_view bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::size_t index = 0;
    // Adding to the index, rather than subtracting from the unsigned size, keeps inputs shorter
    // than two bytes from wrapping around.
    for (; index + 2 < bytes.size(); index += 3) {
        std::uint32_t group = (std::uint32_t(std::uint8_t(bytes[index])) << 16) |
                              (std::uint32_t(std::uint8_t(bytes[index + 1])) << 8) |
                              std::uint8_t(bytes[index + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text.push_back(DIGITS[(group >> shift) & 63]);
    }
    // Zero, one or two bytes remain here; one gives two digits and two give three.
    std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[index])) << 16;
        if (rest == 2) group |= std::uint32_t(std::uint8_t(bytes[index + 1])) << 8;
        text.push_back(DIGITS[(group >> 18) & 63]);
        text.push_back(DIGITS[(group >> 12) & 63]);
        if (rest == 2) text.push_back(DIGITS[(group >> 6) & 63]);
    }
    return text;
}

std::optional<Nkey> Nkey::Generate(NkeyKind kind) {
    // The client library refuses a few user seeds (about one in twenty thousand) that the
    // format allows; a headset must be able to sign with every seed it is given, so those are
    // drawn again. Other kinds are only ever used here.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::array<std::uint8_t, 32> raw{};
        if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return std::nullopt;
        std::optional<Nkey> key = FromRaw(raw, kind);
        if (!key) return std::nullopt;
        if (kind != NkeyKind::User) return key;
        unsigned char* signature = nullptr;
        int length = 0;
        // Only whether the call succeeds matters here; the signature itself is thrown away.
        const natsStatus status = nats_Sign(key->seed.c_str(), "nonce", &signature, &length);
        std::free(signature);
        if (status == NATS_OK) return key;
    }
    return std::nullopt;
}

std::optional<Nkey> Nkey::FromSeed(std::string_view text, NkeyKind kind) {
    std::optional<std::vector<std::uint8_t>> bytes = Base32Decode(text);
    // Two prefix bytes, the 32 raw bytes and the CRC; this size check is what makes the fixed
    // indexes below valid.
    if (!bytes || bytes->size() != 2 + 32 + 2) return std::nullopt;
    std::vector<std::uint8_t> body(bytes->begin(), bytes->end() - 2);
    std::uint16_t crc = static_cast<std::uint16_t>((*bytes)[34] | ((*bytes)[35] << 8));
    if (Crc16(body) != crc) return std::nullopt;
    if (((*bytes)[0] & 0xf8) != SEED_PREFIX) return std::nullopt;
    // The kind's eight bits are split over two bytes, three and then five. An operator's 112 is
    // stored as 147 and 128: 147 & 7 is 3, which shifts to 96, and 128 >> 3 adds 16.
    auto prefix = static_cast<std::uint8_t>((((*bytes)[0] & 7) << 5) | (((*bytes)[1] & 0xf8) >> 3));
    if (prefix != static_cast<std::uint8_t>(kind)) return std::nullopt;
    std::array<std::uint8_t, 32> raw{};
    std::copy(body.begin() + 2, body.end(), raw.begin());
    return FromRaw(raw, kind);
}

std::optional<Nkey> Nkey::FromRaw(const std::array<std::uint8_t, 32>& raw, NkeyKind kind) {
    KeyPointer key = PrivateKey(raw);
    if (!key) return std::nullopt;
    std::array<std::uint8_t, 32> publicBytes{};
    std::size_t length = publicBytes.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), publicBytes.data(), &length) != 1 || length != 32) {
        return std::nullopt;
    }
    Nkey nkey;
    nkey.kind = kind;
    nkey.rawSeed = raw;
    const auto prefix = static_cast<std::uint8_t>(kind);
    std::vector<std::uint8_t> publicForm{prefix};
    publicForm.insert(publicForm.end(), publicBytes.begin(), publicBytes.end());
    nkey.publicKey = Checked(std::move(publicForm));
    // FromSeed undoes this split. The marker shares its byte with the kind's top three bits, so
    // the text's second letter shows the kind, as U does for a user.
    std::vector<std::uint8_t> seedForm{static_cast<std::uint8_t>(SEED_PREFIX | (prefix >> 5)),
                                       static_cast<std::uint8_t>((prefix & 31) << 3)};
    seedForm.insert(seedForm.end(), raw.begin(), raw.end());
    nkey.seed = Checked(std::move(seedForm));
    return nkey;
}

// Ed25519 does its own hashing, so no digest is named and the whole message is signed in one call.
std::string Nkey::Sign(std::string_view data) const {
    KeyPointer key = PrivateKey(rawSeed);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        return {};
    }
    signature.resize(length);
    return signature;
}

}  // namespace roomservice
