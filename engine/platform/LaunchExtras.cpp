#include "engine/platform/LaunchExtras.h"

#include <algorithm>
#include <array>
#include <cstdlib>

extern char** environ;

namespace engine::platform {
namespace {

// What a desktop program needs to find its files, its display, its sound and its language, and
// where this app's settings and resources are. Everything else stays behind: this process's
// environment may hold secrets (a room password, other tools' tokens), and its own extras belong
// to its own launch.
// clang-format off
constexpr std::array<std::string_view, 24> PASSED_VARIABLES{
    "PATH", "HOME", "USER", "LOGNAME", "SHELL", "TERM", "TZ",
    "LANG", "LANGUAGE",  // and every LC_*
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "PULSE_SERVER",
    "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
    "ORVEL_SETTINGS", "ORVEL_ASSETS"};
// clang-format on

}  // namespace

std::optional<std::string> LaunchExtras::GetString(std::string_view name) {
    if (!IsValidName(name)) return std::nullopt;
    const char* value = std::getenv(VariableName(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

bool LaunchExtras::IsValidName(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
    for (char character : name) {
        bool allowed = (character >= 'a' && character <= 'z') ||
                       (character >= 'A' && character <= 'Z') ||
                       (character >= '0' && character <= '9') || character == '_';
        if (!allowed) return false;
    }
    return true;
}

std::string LaunchExtras::VariableName(std::string_view name) {
    return std::string{VARIABLE_PREFIX} + std::string{name};
}

bool LaunchExtras::IsPassedToApps(std::string_view variable) {
    if (variable.rfind("LC_", 0) == 0) return true;
    return std::find(PASSED_VARIABLES.begin(), PASSED_VARIABLES.end(), variable) !=
           PASSED_VARIABLES.end();
}

std::optional<std::vector<std::string>> LaunchExtras::ChildEnvironment(
    const std::map<std::string, std::string>& extras) {
    std::vector<std::string> environment;
    for (const auto& [name, value] : extras) {
        if (!IsValidName(name)) return std::nullopt;
    }
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text{*entry};
        if (IsPassedToApps(text.substr(0, text.find('=')))) environment.emplace_back(text);
    }
    for (const auto& [name, value] : extras)
        environment.push_back(VariableName(name) + "=" + value);
    return environment;
}

}  // namespace engine::platform
