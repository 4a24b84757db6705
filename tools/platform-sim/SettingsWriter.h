#pragma once

#include "tools/platform-sim/SimulatorData.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace platformsim {

// A complete headset settings file (docs/settings.md) that points a headset at this simulator:
// its client pair, service labels, CA file, every environment mapped to the https port and the
// room server's address (empty: none), and whether the headset's deployment grants the ZidoVozo
// mode. The room credential is not a setting: a signed-in headset asks the platform for it.
nlohmann::json MakeHeadsetSettings(const SimulatorData& data, const std::filesystem::path& caFile,
                                   int httpsPort, const std::filesystem::path& settingsPath,
                                   const std::string& roomUrl, bool zidoVozoPermission = false);

// Writes `settings` to `path` through a temporary file and a rename, readable by the owner only
// since it holds a client secret. Returns an error text, empty on success.
std::string WriteSettingsFile(const std::filesystem::path& path, const nlohmann::json& settings);

}  // namespace platformsim
