/*
 * Builds a signed token of three parts joined by dots: a fixed header, the body around the
 * caller's claims, and the issuer's signature, each in base64url. The body carries a hash of
 * itself as its id, so it is serialised twice, once to hash and once to sign.
 */
#include "tools/room-service/NatsJwt.h"

#include <openssl/evp.h>

#include <chrono>

namespace roomservice {
namespace {

// The token's id: a hash of its claims, as the server's own tools make it.
std::string ClaimsHash(const std::string& claims) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(claims.data(), claims.size(), digest, &length, EVP_sha512_256(), nullptr);
    return Base32Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace

std::string NatsJwt::Encode(const Nkey& issuer, const std::string& subject, const std::string& name,
                            nlohmann::json claims, std::optional<std::int64_t> expiresAt) {
    claims["version"] = 2;
    nlohmann::json body = {
        {"jti", ""},
        {"iat", std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count()},
        {"iss", issuer.PublicKey()},
        {"name", name},
        {"sub", subject},
        {"nats", std::move(claims)},
    };
    if (expiresAt) body["exp"] = *expiresAt;
    // The hash is taken before the id is stored, so a field set after this line would not be
    // covered by it.
    body["jti"] = ClaimsHash(body.dump());
    const std::string header =
        Base64UrlEncode(nlohmann::json{{"typ", "JWT"}, {"alg", "ed25519-nkey"}}.dump());
    const std::string signedPart = header + "." + Base64UrlEncode(body.dump());
    // The signature covers the encoded text, dot included, not the raw JSON.
    return signedPart + "." + Base64UrlEncode(issuer.Sign(signedPart));
}

}  // namespace roomservice
