#pragma once

#include "engine/core/Result.h"
#include "engine/platform/Forward.h"

#include <optional>
#include <string>

// The app's client credentials, the settings asset "ORVEL Configuration". Its values are
// deployment data (docs/settings.md), never constants of the code; the sign-in requests always
// use the sandbox pair.
class ORVELConfiguration {
public:
    static constexpr const char* ASSET_NAME = "ORVEL Configuration";

    ORVELConfiguration() = default;
    ORVELConfiguration(std::string sandboxClientID, std::string sandboxClientSecret,
                       std::string productionClientID, std::string productionClientSecret);

    // Loads the asset afresh from the current settings; none when the settings lack it.
    static std::optional<ORVELConfiguration> Load();
    // The start-up check of the asset in `settings`: each client id and secret it holds must be
    // a string, or the credentials would reach the platform as some other value's text. The
    // error names the field, never a value. A missing asset passes (sign-in reports it).
    static engine::Status Check(const engine::platform::Settings& settings);

    std::string sandboxClientID;
    std::string sandboxClientSecret;
    std::string productionClientID;
    std::string productionClientSecret;
};
