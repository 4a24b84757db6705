#include "src/signin/connection/SecretRedaction.h"

#include "engine/net/Json.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

constexpr std::array<std::string_view, 12> SECRET_KEYS{
    "access_token", "refresh_token", "device_code", "code",     "client_secret", "user_pin",
    "handoffCode",  "token",         "id_token",    "password", "url",           "signedUrl"};

bool IsSecretKey(std::string_view key) {
    for (std::string_view secret : SECRET_KEYS) {
        if (secret == key) return true;
    }
    return false;
}

void RedactInPlace(engine::net::OrderedJson& value) {
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            if (IsSecretKey(key) && !item.is_null()) {
                item = "[redacted]";
            } else {
                RedactInPlace(item);
            }
        }
    } else if (value.is_array()) {
        for (auto& item : value) RedactInPlace(item);
    }
}

}  // namespace

std::string RedactSecrets(std::string_view body) {
    if (auto parsed = engine::net::ParseOrderedJson(body)) {
        RedactInPlace(*parsed);
        return engine::net::CompactDump(*parsed);
    }
    for (std::string_view secret : SECRET_KEYS) {
        if (body.find(secret) != std::string_view::npos) {
            return "[" + std::to_string(body.size()) + " bytes withheld]";
        }
    }
    return std::string(body);
}
