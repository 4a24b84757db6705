#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace roomservice {

// What an nkey identifies; the value is the prefix byte of its public key's encoding.
enum class NkeyKind : std::uint8_t {
    Operator = 14 << 3,
    Account = 0,
    User = 20 << 3,
};

// An ed25519 key pair in the room server's own text form (the NATS server's "nkeys"): a public
// key such as "U..." names a user, an account or the operator; the seed ("SU...", "SA...") is
// the private half, a secret. Both are base32 of a prefix, the key and a CRC-16.
class Nkey {
public:
    // A new key pair from the system's random generator; none when it fails.
    static std::optional<Nkey> Generate(NkeyKind kind);
    // The key pair of an encoded seed of the given kind; none when it is not one.
    static std::optional<Nkey> FromSeed(std::string_view seed, NkeyKind kind);

    NkeyKind Kind() const { return kind; }
    const std::string& PublicKey() const { return publicKey; }
    // A secret: never logged.
    const std::string& Seed() const { return seed; }
    // The raw 64-byte ed25519 signature of `data`.
    std::string Sign(std::string_view data) const;

private:
    static std::optional<Nkey> FromRaw(const std::array<std::uint8_t, 32>& raw, NkeyKind kind);

    NkeyKind kind = NkeyKind::User;
    std::array<std::uint8_t, 32> rawSeed{};
    std::string publicKey;
    std::string seed;
};

// RFC 4648 base32 without padding, as nkeys and the tokens' ids use it.
std::string Base32Encode(std::string_view bytes);
// Unpadded base64url, as the tokens use it.
std::string Base64UrlEncode(std::string_view bytes);

}  // namespace roomservice
