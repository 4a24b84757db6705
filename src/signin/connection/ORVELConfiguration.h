#pragma once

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

    std::string sandboxClientID;
    std::string sandboxClientSecret;
    std::string productionClientID;
    std::string productionClientSecret;
};
