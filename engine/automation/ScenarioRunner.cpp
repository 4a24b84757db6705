#include "engine/automation/ScenarioRunner.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace engine::automation {
namespace {

std::optional<double> NumberOf(const std::string& text) {
    double value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Describe(const ScenarioStep& step) {
    std::string text = step.command;
    for (const auto& argument : step.arguments) text += " \"" + argument + "\"";
    return text;
}

// What the object at a path shows as text: its text element, else its input field's visible text.
std::optional<std::string> ShownText(const SceneObject& object) {
    if (auto* text = object.GetComponent<ui::Text>()) return text->PlainText();
    if (auto* field = object.GetComponent<ui::InputField>()) return field->VisibleText();
    return std::nullopt;
}

}  // namespace

void ScenarioRunner::Run(std::vector<ScenarioStep> scenarioSteps, std::ostream& stream,
                         InputOpen open) {
    steps = std::move(scenarioSteps);
    output = &stream;
    inputOpen = open == InputOpen::Yes;
    StartRoutine(Execute());
}

void ScenarioRunner::Append(std::vector<ScenarioStep> more) {
    steps.insert(steps.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

void ScenarioRunner::Fail(const ScenarioStep& step, const std::string& why) {
    log::Error("Scenario failed at line " + std::to_string(step.line) + " (" + Describe(step) +
               "): " + why);
    failed = true;
}

Routine<> ScenarioRunner::WaitFor(std::function<bool()> condition, double seconds, bool& met) {
    const Clock& clock = GetWorld().GetClock();
    double deadline = clock.RealSeconds() + seconds;
    while (!(met = condition())) {
        if (clock.RealSeconds() > deadline) co_return;
        co_await NextFrame{};
    }
}

Routine<> ScenarioRunner::Execute() {
    for (std::size_t index = 0; index < steps.size() || inputOpen; ++index) {
        while (index >= steps.size() && inputOpen) co_await NextFrame{};
        if (index >= steps.size()) break;
        // A copy: appending may move the list while this step waits.
        const ScenarioStep step = steps[index];
        log::Info("Scenario line " + std::to_string(step.line) + ": " + Describe(step));
        co_await Perform(step);
        if (failed) {
            exitCode = 1;
            co_return;
        }
        if (exitCode) co_return;
    }
    exitCode = 0;
}

Routine<> ScenarioRunner::Perform(const ScenarioStep& step) {
    World& world = GetWorld();
    const auto& arguments = step.arguments;
    auto timeoutAt = [&](std::size_t index) -> std::optional<double> {
        if (arguments.size() <= index) return DEFAULT_TIMEOUT_SECONDS;
        return NumberOf(arguments[index]);
    };
    auto wait = [&](std::function<bool()> condition, std::size_t timeoutIndex) -> Routine<> {
        auto seconds = timeoutAt(timeoutIndex);
        if (!seconds) {
            Fail(step, "the timeout is not a number");
            co_return;
        }
        bool met = false;
        co_await WaitFor(std::move(condition), *seconds, met);
        if (!met) Fail(step, "still waiting after " + std::to_string(*seconds) + " s");
    };
    auto objectAt = [&](const std::string& path) -> SceneObject* {
        SceneObject* object = world.Find(path);
        if (!object) Fail(step, "no active object at \"" + path + "\"");
        return object;
    };
    const std::string& command = step.command;

    if (command == "wait-object") {
        std::string path = arguments[0];
        co_await wait([&world, path] { return world.Find(path) != nullptr; }, 1);
    } else if (command == "wait-gone") {
        std::string path = arguments[0];
        co_await wait([&world, path] { return world.Find(path) == nullptr; }, 1);
    } else if (command == "wait-count") {
        std::string path = arguments[0];
        auto wanted = NumberOf(arguments[1]);
        if (!wanted) {
            Fail(step, "say how many objects");
            co_return;
        }
        std::size_t count = static_cast<std::size_t>(*wanted);
        std::string suffix = "/" + path;
        co_await wait(
            [&world, path, suffix, count] {
                std::size_t found = 0;
                world.VisitObjects([&](SceneObject& object) {
                    if (!object.ActiveInHierarchy()) return;
                    std::string full = object.Path();
                    if (full == path || full.ends_with(suffix)) ++found;
                });
                return found == count;
            },
            2);
    } else if (command == "wait-text") {
        std::string wanted = arguments[0];
        co_await wait(
            [&world, wanted] {
                for (ui::Text* text : world.FindAll<ui::Text>()) {
                    if (text->IsActiveAndEnabled() &&
                        text->PlainText().find(wanted) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            1);
    } else if (command == "wait-log") {
        std::string wanted = arguments[0];
        // The runner's own "Scenario line" notes name the text too; they don't count.
        co_await wait(
            [this, wanted] {
                for (const LogEntry& entry : log.Entries()) {
                    if (entry.message.starts_with("Scenario line ")) continue;
                    if (entry.message.find(wanted) != std::string::npos) return true;
                }
                return false;
            },
            1);
    } else if (command == "wait-scene") {
        std::string scene = arguments[0];
        co_await wait(
            [&world, scene] {
                const SceneInfo& active = world.ActiveScene();
                return active.name == scene || std::to_string(active.buildIndex) == scene;
            },
            1);
    } else if (command == "wait-interactable") {
        std::string path = arguments[0];
        co_await wait(
            [&world, path] {
                SceneObject* object = world.Find(path);
                auto* control = object ? object->GetComponent<ui::Selectable>() : nullptr;
                return control && control->IsActiveAndEnabled() && control->IsInteractable();
            },
            1);
    } else if (command == "click") {
        if (SceneObject* object = objectAt(arguments[0])) {
            auto* control = object->GetComponent<ui::Selectable>();
            if (!control) {
                Fail(step, "nothing to click there");
            } else if (!control->Click()) {
                Fail(step, "the control is not interactable");
            }
        }
    } else if (command == "type" || command == "clear" || command == "submit") {
        if (SceneObject* object = objectAt(arguments[0])) {
            auto* field = object->GetComponent<ui::InputField>();
            if (!field) {
                Fail(step, "no input field there");
            } else if (command == "type") {
                if (!field->TypeText(arguments[1])) Fail(step, "the field is not interactable");
            } else if (command == "clear") {
                field->SetText("");
            } else {
                field->Submit();
            }
        }
    } else if (command == "toggle") {
        if (SceneObject* object = objectAt(arguments[0])) {
            auto* toggle = object->GetComponent<ui::Toggle>();
            if (arguments[1] != "on" && arguments[1] != "off") {
                Fail(step, "say on or off");
            } else if (!toggle) {
                Fail(step, "no toggle there");
            } else if (toggle->IsOn() != (arguments[1] == "on") && !toggle->Click()) {
                Fail(step, "the toggle is not interactable");
            }
        }
    } else if (command == "drag") {
        if (SceneObject* object = objectAt(arguments[0])) {
            auto* slider = object->GetComponent<ui::Slider>();
            float value = 0.0f;
            const std::string& text = arguments[1];
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!slider) {
                Fail(step, "no slider there");
            } else if (error != std::errc() || end != text.data() + text.size()) {
                Fail(step, "not a number: " + text);
            } else if (!slider->IsInteractable() || !slider->IsActiveAndEnabled()) {
                Fail(step, "the slider is not interactable");
            } else {
                // As a pointer drag does: its start, the value changes, its end.
                auto* trigger = object->GetComponent<ui::EventTrigger>();
                if (trigger) trigger->Invoke(ui::EventTriggerType::BeginDrag);
                slider->SetValue(value);
                if (trigger) trigger->Invoke(ui::EventTriggerType::EndDrag);
            }
        }
    } else if (command == "expect-text") {
        if (SceneObject* object = objectAt(arguments[0])) {
            auto shown = ShownText(*object);
            if (!shown) {
                Fail(step, "no text there");
            } else if (*shown != arguments[1]) {
                Fail(step, "it shows \"" + *shown + "\"");
            }
        }
    } else if (command == "expect-active") {
        bool wanted = arguments[1] == "yes" || arguments[1] == "true";
        SceneObject* object = nullptr;
        world.VisitObjects([&](SceneObject& candidate) {
            if (!object && (candidate.Path() == arguments[0] ||
                            candidate.Path().ends_with("/" + arguments[0]))) {
                object = &candidate;
            }
        });
        if (!object) {
            Fail(step, "no object at \"" + arguments[0] + "\"");
        } else if (object->ActiveInHierarchy() != wanted) {
            Fail(step, wanted ? "it is inactive" : "it is active");
        }
    } else if (command == "frames") {
        auto count = NumberOf(arguments[0]);
        if (!count || *count < 0) {
            Fail(step, "say how many frames");
            co_return;
        }
        for (int frame = 0; frame < static_cast<int>(*count); ++frame) co_await NextFrame{};
    } else if (command == "seconds") {
        auto seconds = NumberOf(arguments[0]);
        if (!seconds || *seconds < 0) {
            Fail(step, "say how many seconds");
            co_return;
        }
        co_await WaitForSeconds{*seconds};
    } else if (command == "dump") {
        nlohmann::json dump = world.DumpScene();
        if (arguments.empty()) {
            *output << dump.dump() << std::endl;
        } else {
            // Whoever watches for the file sees it only once it is whole.
            std::string partial = arguments[0] + ".partial";
            std::ofstream file(partial);
            file << dump.dump(2) << '\n';
            file.close();
            std::error_code renamed;
            if (file) std::filesystem::rename(partial, arguments[0], renamed);
            if (!file || renamed) Fail(step, "cannot write " + arguments[0]);
        }
    } else if (command == "echo") {
        *output << arguments[0] << std::endl;
    } else if (command == "quit") {
        auto code = arguments.empty() ? std::optional<double>(0) : NumberOf(arguments[0]);
        exitCode = code ? static_cast<int>(*code) : 1;
    }
}

}  // namespace engine::automation
