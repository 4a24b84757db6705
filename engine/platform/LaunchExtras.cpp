#include "engine/platform/LaunchExtras.h"

#include <cstdlib>

extern char** environ;

namespace engine::platform {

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

std::optional<std::vector<std::string>> LaunchExtras::ChildEnvironment(
    const std::map<std::string, std::string>& extras) {
    std::vector<std::string> environment;
    for (const auto& [name, value] : extras) {
        if (!IsValidName(name)) return std::nullopt;
    }
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text{*entry};
        if (text.rfind(VARIABLE_PREFIX, 0) == 0) continue;
        environment.emplace_back(text);
    }
    for (const auto& [name, value] : extras)
        environment.push_back(VariableName(name) + "=" + value);
    return environment;
}

}  // namespace engine::platform
