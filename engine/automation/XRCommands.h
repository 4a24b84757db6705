#pragma once

#include "engine/automation/Scenario.h"
#include "engine/core/Forward.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::automation {

// The scenario commands that drive the simulated XR runtime: poses, buttons, sticks, tracking
// and connection of the head and the two controllers ("head", "left", "right"). Their shapes join
// the scenario's command table; each runs at once, between frames, and the rig sees it in the
// same frame's input update.
struct XRCommand {
    const char* name;
    std::size_t minimum;
    std::size_t maximum;
    // The arguments' pattern and the help line of the usage text.
    const char* arguments;
    const char* help;
    // An error text, or none when the command worked.
    std::optional<std::string> (*perform)(World& world, const std::vector<std::string>& arguments);
};

const std::vector<XRCommand>& XRCommands();
// The XR command of that name, or none.
const XRCommand* FindXRCommand(std::string_view name);

}  // namespace engine::automation
