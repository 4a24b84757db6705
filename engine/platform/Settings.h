#pragma once

#include "engine/core/Result.h"
#include "engine/net/HttpSettings.h"
#include "engine/platform/MediaSettings.h"
#include "engine/platform/RealtimeSettings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

using net::HttpSettings;

// The deployment settings of one headset (docs/settings.md): read once at start from a JSON file
// outside the repository, since it holds the app's client secret. Values are never logged.
class Settings {
public:
    // The default of "models.maxObjects": far above a real model's nodes, far below what would
    // stall a frame or fill a headset's memory.
    static constexpr std::uint64_t DEFAULT_MODEL_MAX_OBJECTS = 100000;
    static constexpr std::uint64_t MOST_MODEL_MAX_OBJECTS = 1000000;

    // The defaults, as if the settings file were missing: folders from the environment, the
    // resources folder from ORVEL_ASSETS or the source tree's assets/.
    Settings();

    // Where the settings file is looked for: ORVEL_SETTINGS, else
    // $XDG_CONFIG_HOME/orvel3d/settings.json, else ~/.config/orvel3d/settings.json.
    static std::filesystem::path DefaultFile();
    // Reads DefaultFile().
    static Result<Settings> Load();
    // Reads `file`. A missing file gives the defaults with one info line; a file that is not
    // JSON or holds a field of the wrong kind is an error naming the place, never the value.
    static Result<Settings> LoadFile(const std::filesystem::path& file);
    // Reads settings from `text`; relative paths in it are taken from `baseFolder`.
    static Result<Settings> Parse(std::string_view text, const std::filesystem::path& baseFolder);

    // The process-wide settings: the defaults until SetCurrent installs others.
    static std::shared_ptr<const Settings> Current();
    static void SetCurrent(Settings settings);

    // The settings asset `name`: from "assets" of the file, else from
    // <resources>/settings/<name>.json. Nothing when neither has it, when that file is not JSON
    // (logged) or when the name could leave the folder.
    std::optional<nlohmann::json> LoadAsset(std::string_view name) const;
    // The label before the environment domain of a platform host: "studio", "devices" and "hub"
    // by default; a service the settings do not name keeps its own name.
    std::string ServiceLabel(std::string_view service) const;
    const HttpSettings& Http() const { return http; }
    // The app's persistent data (preferences, file cache); "~" expanded, absolute.
    const std::filesystem::path& DataFolder() const { return dataFolder; }
    // The installed-apps registry of the launcher; <dataFolder>/apps by default.
    const std::filesystem::path& LauncherRegistry() const { return launcherRegistry; }
    // Lower-case domains whose handoff codes are accepted.
    const std::vector<std::string>& TrustedHandoffDomains() const { return trustedHandoffDomains; }
    const RealtimeSettings& Realtime() const { return realtime; }
    // The scene objects one model may become (glTF instancing counted per instance).
    std::uint64_t ModelMaxObjects() const { return modelMaxObjects; }
    // Where audio is played: "auto" (the sound server when one answers, else nothing), "pulse"
    // or "null" (nothing is heard; playback follows the frame clock).
    const std::string& AudioOutput() const { return audioOutput; }
    // How much memory decoded media may take.
    const MediaSettings& Media() const { return media; }
    // The app's resources: assets/ of the installation or the source tree.
    const std::filesystem::path& ResourcesFolder() const { return resourcesFolder; }
    // The file these settings came from; empty for the defaults.
    const std::filesystem::path& SourceFile() const { return sourceFile; }

private:
    // Reads the sections of `document` over the defaults; the first error, or empty.
    std::string ReadDocument(const nlohmann::json& document,
                             const std::filesystem::path& baseFolder);

    nlohmann::json assets = nlohmann::json::object();
    std::map<std::string, std::string, std::less<>> serviceLabels;
    HttpSettings http;
    std::filesystem::path dataFolder;
    std::filesystem::path launcherRegistry;
    std::vector<std::string> trustedHandoffDomains;
    RealtimeSettings realtime;
    std::string audioOutput = "auto";
    MediaSettings media;
    std::uint64_t modelMaxObjects = DEFAULT_MODEL_MAX_OBJECTS;
    std::filesystem::path resourcesFolder;
    std::filesystem::path sourceFile;
};

}  // namespace engine::platform
