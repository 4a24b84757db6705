#include "tools/platform-sim/SettingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platformsim {

nlohmann::json MakeHeadsetSettings(const SimulatorData& data, const std::filesystem::path& caFile,
                                   int httpsPort, const std::filesystem::path& settingsPath,
                                   const std::string& roomUrl, bool zidoVozoPermission) {
    const Client* sandbox = data.FindClientByName("sandbox");
    const Client* production = data.FindClientByName("production");
    if (production == nullptr) production = sandbox;

    nlohmann::json loopbackHosts = nlohmann::json::object();
    nlohmann::json domains = nlohmann::json::array();
    for (const Environment& environment : data.environments) {
        loopbackHosts[environment.domain] = httpsPort;
        domains.push_back(environment.domain);
    }
    nlohmann::json labels = nlohmann::json::object();
    for (const auto& [service, label] : data.serviceLabels) labels[service] = label;

    // The headset's own files sit beside the settings, so each test's headset starts clean.
    std::filesystem::path dataFolder =
        std::filesystem::absolute(settingsPath).parent_path() / "orvel3d-data";
    return {
        {"assets",
         {{"ORVEL Configuration",
           {{"sandboxClientID", sandbox->clientId},
            {"sandboxClientSecret", sandbox->clientSecret},
            {"productionClientID", production->clientId},
            {"productionClientSecret", production->clientSecret}}},
          // The mode is the headset's deployment's to grant, not the signed-in user's.
          {"ZidoVozo Permission", {{"hasPermission", zidoVozoPermission}}}}},
        {"serviceLabels", labels},
        {"http",
         {{"caFile", std::filesystem::absolute(caFile).string()},
          {"loopbackHosts", loopbackHosts},
          // Every name the headset needs is in the table; any other (a mistyped domain) fails
          // on this machine instead of going to the system's resolver.
          {"loopbackHostsOnly", true},
          {"allowPlainHttpToLoopback", false}}},
        {"dataFolder", dataFolder.string()},
        {"launcher", {{"registry", (dataFolder / "apps").string()}}},
        {"handoff", {{"trustedDomains", domains}}},
        // The room server the scripts started (scripts/nats-server), if any; no url means the
        // headset has no room server.
        {"realtime", {{"url", roomUrl}, {"subjectPrefix", "orvel"}}},
    };
}

// Returns an empty string on success and the reason otherwise.
std::string WriteSettingsFile(const std::filesystem::path& path, const nlohmann::json& settings) {
    // The temporary file sits beside the target, so the rename stays within one folder and a
    // reader sees either the old settings or the complete new ones.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Mode 0600 creates the file for its owner alone, because the settings hold client secrets.
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return "cannot write " + temporary.string();
    std::string text = settings.dump(2) + "\n";
    // A short write counts as a failure and is not resumed.
    bool written =
        ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first in the condition so that it runs even after a failed write; its own error
    // also counts.
    written = ::close(descriptor) == 0 && written;
    // The rename is tried only after a full write, so a failure leaves the previous settings in
    // place and removes the temporary file.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + path.string();
    }
    return {};
}

}  // namespace platformsim
