/*
 * Turns scenario text into checked steps, and prints the help for the commands it accepts.
 * ParseScenario cuts the text into lines, has Split make words of each, and looks the first word
 * up in ScenarioRunner's table, which also gives the argument limits and the usage text. The first
 * bad line ends the parse with a Failure, so a caller gets either every step or none.
 */
#include "engine/automation/Scenario.h"

#include "engine/automation/NearestMatches.h"
#include "engine/automation/ScenarioRunner.h"

#include <optional>

namespace engine::automation {
namespace {

// Splits a line into words, honouring double quotes; none when a quote is left open.
std::optional<std::vector<std::string>> Split(std::string_view line) {
    std::vector<std::string> words;
    std::size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
        if (index >= line.size()) break;
        std::string word;
        // A quote opens a quoted word just at the start of a word; inside a plain word it is an
        // ordinary character. A closing quote ends the word at once, so "a"b makes two words, and
        // "" makes an empty one.
        if (line[index] == '"') {
            ++index;
            bool closed = false;
            while (index < line.size()) {
                char character = line[index++];
                if (character == '\\' && index < line.size()) {
                    word += line[index++];
                } else if (character == '"') {
                    closed = true;
                    break;
                } else {
                    word += character;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            while (index < line.size() && line[index] != ' ' && line[index] != '\t') {
                word += line[index++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string Usage(const ScenarioRunner::Command& command) {
    std::string usage(command.name);
    if (!command.arguments.empty()) usage += " " + std::string(command.arguments);
    return usage;
}

// "; did you mean click?" for a command a typo or two away from a known one.
std::string NearestCommand(std::string_view name) {
    constexpr std::size_t MOST_EDITS = 2;
    const ScenarioRunner::Command* nearest = nullptr;
    // Starting one above the limit makes three edits or more lose, and the strict comparison keeps
    // the earlier command of the table on a tie: "clik" gives click with 1.
    std::size_t fewest = MOST_EDITS + 1;
    for (const ScenarioRunner::Command& command : ScenarioRunner::Commands()) {
        std::size_t edits = NearestMatches::EditDistance(name, command.name);
        if (edits < fewest) {
            fewest = edits;
            nearest = &command;
        }
    }
    if (nearest == nullptr) return " (help lists them)";
    return "; did you mean " + std::string(nearest->name) + "?";
}

}  // namespace

Result<std::vector<ScenarioStep>> ParseScenario(std::string_view text) {
    std::vector<ScenarioStep> steps;
    int number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no line break left, this was the last line and the empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number is the one an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::string where = "line " + std::to_string(number) + ": ";
        auto words = Split(line);
        if (!words || words->empty()) return Failure(where + "unclosed quote");
        ScenarioStep step{number, words->front(), {words->begin() + 1, words->end()}};
        const ScenarioRunner::Command* command = ScenarioRunner::FindCommand(step.command);
        if (command == nullptr) {
            return Failure(where + "unknown command \"" + step.command + "\"" +
                           NearestCommand(step.command));
        }
        if (step.arguments.size() < command->minimum || step.arguments.size() > command->maximum) {
            return Failure(where + "usage: " + Usage(*command));
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::string ScenarioHelp() {
    constexpr std::size_t USAGE_WIDTH = 34;
    std::string help;
    for (const ScenarioRunner::Command& command : ScenarioRunner::Commands()) {
        std::string usage = Usage(command);
        // Pads to 34 columns: "click PATH" gets 24 spaces, while the longer usage of wait-near
        // keeps the one space that parts it from its help.
        usage.resize(std::max(usage.size() + 1, USAGE_WIDTH), ' ');
        help += "  " + usage + std::string(command.help) + "\n";
    }
    return help;
}

}  // namespace engine::automation
