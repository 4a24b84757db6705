#include "engine/automation/Scenario.h"

#include <map>

namespace engine::automation {
namespace {

struct CommandShape {
    std::size_t minimum;
    std::size_t maximum;
    const char* usage;
};

const std::map<std::string, CommandShape, std::less<>>& Commands() {
    static const std::map<std::string, CommandShape, std::less<>> commands = {
        {"wait-object",
         {1, 2, "wait-object PATH [SECONDS]   until an active object has that path"}},
        {"wait-gone", {1, 2, "wait-gone PATH [SECONDS]     until no active object has that path"}},
        {"wait-count",
         {2, 3, "wait-count PATH N [SECONDS]  until N active objects have that path"}},
        {"wait-text", {1, 2, "wait-text TEXT [SECONDS]     until an active text shows TEXT"}},
        {"wait-log", {1, 2, "wait-log TEXT [SECONDS]      until a log line contains TEXT"}},
        {"wait-scene",
         {1, 2, "wait-scene NAME [SECONDS]    until the scene NAME (or build index) is loaded"}},
        {"wait-interactable",
         {1, 2, "wait-interactable PATH [SECONDS] until the control at PATH can be used"}},
        {"click",
         {1, 1, "click PATH                   click the button, toggle or other control at PATH"}},
        {"type", {2, 2, "type PATH TEXT               type TEXT into the input field at PATH"}},
        {"clear", {1, 1, "clear PATH                   empty the input field at PATH"}},
        {"submit",
         {1, 1, "submit PATH                  end editing the input field at PATH (Enter)"}},
        {"toggle", {2, 2, "toggle PATH on|off           set the toggle at PATH"}},
        {"drag",
         {2, 2, "drag PATH VALUE              drag the slider at PATH to VALUE and let go"}},
        {"expect-text", {2, 2, "expect-text PATH TEXT        the text at PATH shows exactly TEXT"}},
        {"expect-active",
         {2, 2, "expect-active PATH yes|no    the object at PATH is (not) active"}},
        {"frames", {1, 1, "frames N                     run N frames"}},
        {"seconds", {1, 1, "seconds S                    run frames for S seconds of game time"}},
        {"dump",
         {0, 1, "dump [FILE]                  write the scene as JSON to standard output or FILE"}},
        {"echo", {1, 1, "echo TEXT                    print TEXT"}},
        {"quit", {0, 1, "quit [CODE]                  end the run with an exit code (0)"}},
    };
    return commands;
}

// Splits a line into words, honouring double quotes; none when a quote is left open.
std::optional<std::vector<std::string>> Split(std::string_view line) {
    std::vector<std::string> words;
    std::size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
        if (index >= line.size()) break;
        std::string word;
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

}  // namespace

ScenarioParse ParseScenario(std::string_view text) {
    ScenarioParse parse;
    int number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        auto words = Split(line);
        if (!words || words->empty()) {
            parse.error = "line " + std::to_string(number) + ": unclosed quote";
            return parse;
        }
        ScenarioStep step{number, words->front(), {words->begin() + 1, words->end()}};
        auto shape = Commands().find(step.command);
        if (shape == Commands().end()) {
            parse.error =
                "line " + std::to_string(number) + ": unknown command \"" + step.command + "\"";
            return parse;
        }
        if (step.arguments.size() < shape->second.minimum ||
            step.arguments.size() > shape->second.maximum) {
            parse.error = "line " + std::to_string(number) + ": usage: " + shape->second.usage;
            return parse;
        }
        parse.steps.push_back(std::move(step));
    }
    return parse;
}

std::string ScenarioHelp() {
    std::string help;
    for (const auto& [name, shape] : Commands()) help += std::string("  ") + shape.usage + "\n";
    return help;
}

}  // namespace engine::automation
