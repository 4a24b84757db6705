#pragma once

#include <optional>
#include <string>
#include <string_view>

// The addresses of an environment's platform hosts: a service label from the settings, a dot
// and the environment domain.
namespace StudioAddress {

// "https://" + the studio label + "." + domain; none when that is not a valid host name, so a
// domain can never reshape the address.
std::optional<std::string> BaseUrl(std::string_view domain);
// The devices label + "." + domain, without a scheme: shown to the user, never requested.
std::string DevicesAddress(std::string_view domain);
// "https://" + the hub label + "." + domain; none for an invalid domain.
std::optional<std::string> HubBaseUrl(std::string_view domain);

}  // namespace StudioAddress
