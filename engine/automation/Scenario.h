#pragma once

#include <optional>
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

struct ScenarioParse {
    std::vector<ScenarioStep> steps;
    std::string error;  // empty when every line was understood
};

// Reads a scenario text: one step a line; blank lines and lines starting with '#' are skipped.
// Every command and its argument count is checked before anything runs.
ScenarioParse ParseScenario(std::string_view text);

// The commands with their argument patterns, for the usage text.
std::string ScenarioHelp();

}  // namespace engine::automation
