#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::platform {

// What the launcher found for a package: the program to start and its arguments.
struct LaunchIntent {
    std::string packageName;
    std::vector<std::string> arguments;  // arguments[0] is the program's absolute path
};

// The installed-apps registry of this machine: a folder of JSON manifests, one per package name
// ("<registry>/com.example.app.json" holding {"program": ["/usr/bin/example", "--flag"]}).
// Starting an app runs its program directly, never through a shell, with the launch extras in
// its environment (LaunchExtras), never on its command line.
class AppLauncher {
public:
    explicit AppLauncher(std::filesystem::path registry);

    // The launch intent of a package: none when the name could leave the registry folder, when
    // no manifest names it, or when its program is missing or not executable.
    std::optional<LaunchIntent> FindLaunchIntent(const std::string& packageName) const;
    // Starts the intent's program with `extras` as its launch extras; the child is reaped in
    // the background. The error names the program's failure, never an extra's value.
    Status Start(const LaunchIntent& intent,
                 const std::map<std::string, std::string>& extras) const;

    const std::filesystem::path& Registry() const { return registry; }

private:
    std::filesystem::path registry;
};

}  // namespace engine::platform
