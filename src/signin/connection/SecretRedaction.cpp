/*
 * Replaces secret values in a response body before it is logged. A body that parses as JSON is
 * walked as a tree and written out again, so only the values concerned are lost. Other text has no
 * structure to cut along, so one hit withholds all of it and only its size is reported.
 */
#include "src/signin/connection/SecretRedaction.h"

#include "engine/core/AsciiText.h"
#include "engine/net/Json.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

constexpr std::array<std::string_view, 13> SECRET_KEYS{
    "access_token", "refresh_token", "device_code", "code",     "client_secret",
    "user_pin",     "handoffCode",   "token",       "id_token", "password",
    "url",          "signedUrl",     "downloadUrl"};

// The match is exact and case-sensitive: "code" matches, "error_code" does not.
bool IsSecretKey(std::string_view key) {
    for (std::string_view secret : SECRET_KEYS) {
        if (secret == key) return true;
    }
    return false;
}

// Whether `text` holds an address whose query carries a signature ("?...&signature=",
// "X-Amz-Signature=", "sig="): whoever holds such an address may fetch it until it expires,
// whatever key it sits under.
bool HoldsSignedAddress(std::string_view text) {
    // Visits each parameter start in turn. For "/a?x=1&X-Amz-Signature=ab" the first name is "x",
    // and the second, lowercased, is "x-amz-signature", which counts as a signature.
    for (std::size_t start = text.find_first_of("?&"); start != std::string_view::npos;
         start = text.find_first_of("?&", start + 1)) {
        std::size_t end = text.find_first_of("=?&#\" \t\r\n", start + 1);
        if (end == std::string_view::npos || text[end] != '=') continue;
        std::string name = engine::ToLowerAscii(text.substr(start + 1, end - start - 1));
        if (name == "sig" || name.find("signature") != std::string::npos) return true;
    }
    return false;
}

void RedactInPlace(engine::net::OrderedJson& value) {
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            // A secret key's value is replaced whole, even if it is an object or array. Null
            // stays, so the log still shows that no value was sent.
            if (IsSecretKey(key) && !item.is_null()) {
                item = "[redacted]";
            } else {
                RedactInPlace(item);
            }
        }
    } else if (value.is_array()) {
        for (auto& item : value) RedactInPlace(item);
    } else if (value.is_string() && HoldsSignedAddress(value.get_ref<const std::string&>())) {
        value = "[redacted]";
    }
}

}  // namespace

std::string RedactSecrets(std::string_view body) {
    if (auto parsed = engine::net::ParseOrderedJson(body)) {
        RedactInPlace(*parsed);
        return engine::net::CompactDump(*parsed);
    }
    auto withheld = [&body] { return "[" + std::to_string(body.size()) + " bytes withheld]"; };
    // This is a plain substring search, so it is broader than the key match above: text with the
    // word "unicode" is withheld because it contains "code".
    for (std::string_view secret : SECRET_KEYS) {
        if (body.find(secret) != std::string_view::npos) return withheld();
    }
    if (HoldsSignedAddress(body)) return withheld();
    return std::string(body);
}
