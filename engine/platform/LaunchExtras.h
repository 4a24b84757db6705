#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

// The string extras of the app's launch intent. A launcher hands them to the app it starts as
// environment variables ORVEL_EXTRA_<name> (ORVEL_EXTRA_handoffCode), never on the command
// line, where every user of the machine could read them (docs/settings.md, "Launch extras").
class LaunchExtras {
public:
    static constexpr std::string_view VARIABLE_PREFIX = "ORVEL_EXTRA_";

    // The extra `name`, or nothing when the app was started without it. An empty value is an
    // extra that is present and empty. Names are letters, digits and '_', not starting with a
    // digit.
    static std::optional<std::string> GetString(std::string_view name);

    static bool IsValidName(std::string_view name);
    // "ORVEL_EXTRA_" + name.
    static std::string VariableName(std::string_view name);

    // Whether this process's environment variable `variable` is passed on to the apps it starts:
    // only the basics of a desktop session (PATH, HOME, locale, display, sound, XDG folders) and
    // the app's own settings and resources paths; never its own extras or anything else.
    static bool IsPassedToApps(std::string_view variable);
    // The environment ("NAME=value" entries) for an app started with `extras`: the variables of
    // this process that IsPassedToApps, plus `extras`. Nothing when a name is not valid.
    static std::optional<std::vector<std::string>> ChildEnvironment(
        const std::map<std::string, std::string>& extras);
};

}  // namespace engine::platform
