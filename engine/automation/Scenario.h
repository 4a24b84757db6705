#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine::automation {

// One line of a scenario: a command and its arguments. Arguments are separated by spaces; a
// "double-quoted" argument may hold spaces, and \" or \\ inside it stand for themselves.
struct ScenarioStep {
    int line = 0;
    std::string command;
    std::vector<std::string> arguments;
};

// Reads a scenario text: one step a line; blank lines and lines starting with '#' are skipped.
// Every command and its argument count is checked against the runner's command table before
// anything runs; the error names the first line that is not understood ("line 3: ...").
Result<std::vector<ScenarioStep>> ParseScenario(std::string_view text);

// Every command with its arguments and help line, one a line, from the runner's command table.
std::string ScenarioHelp();

}  // namespace engine::automation
