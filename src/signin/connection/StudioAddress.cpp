/*
 * Joins a service label from the current settings with a domain given by the caller. The two base
 * URL functions leave the joining to ServiceBaseUrl and may give none, while DevicesAddress joins
 * plain text and always gives a result.
 */
#include "src/signin/connection/StudioAddress.h"

#include "engine/net/Url.h"
#include "engine/platform/Settings.h"

namespace StudioAddress {

std::optional<std::string> BaseUrl(std::string_view domain) {
    return engine::net::ServiceBaseUrl(
        engine::platform::Settings::Current()->ServiceLabel("studio"), domain);
}

std::string DevicesAddress(std::string_view domain) {
    return engine::platform::Settings::Current()->ServiceLabel("devices") + "." +
           std::string(domain);
}

std::optional<std::string> HubBaseUrl(std::string_view domain) {
    return engine::net::ServiceBaseUrl(engine::platform::Settings::Current()->ServiceLabel("hub"),
                                       domain);
}

}  // namespace StudioAddress
