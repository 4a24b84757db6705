/*
 * Runs scenario steps one after another as a routine: Execute looks each step up in the command
 * table and awaits its handler, which acts on the scene, prints to the output stream or calls
 * Fail. Fail only marks the failure; once the handler is done, Execute either ends the run with
 * exit code 1 or clears the mark and goes on, as onFailure says. Waits poll once a frame against a
 * deadline in real seconds. Run has to come first, since it sets the stream and the failure mode
 * that the handlers use. Traced objects are printed apart from the steps, in LateUpdate.
 */
#include "engine/automation/ScenarioRunner.h"

#include "engine/automation/NearestMatches.h"
#include "engine/automation/ObjectPath.h"
#include "engine/automation/XRCommands.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneDump.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/ViewCapture.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace engine::automation {
namespace {

// The help lines in the command table state these defaults as text ("(3)", "(1 cm)"), so a change
// here needs one there.
constexpr std::size_t DEFAULT_TREE_DEPTH = 3;
constexpr double DEFAULT_NEAR_METRES = 0.01;

// The whole text has to be a number: "2.5" and "-1e3" are read, while "5s", " 5" and an empty text
// give none. "inf" and "nan" are read as well, so a caller that needs a finite value checks for
// it.
std::optional<double> NumberOf(const std::string& text) {
    double value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 0.5 as "0.5", 2 as "2": the shortest text that reads back as the same number.
std::string ShortNumber(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough.
    char buffer[32];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return status == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// For people to read in messages and the log: each argument is quoted, but quotes inside it are
// not escaped, so the result is not meant to be parsed again.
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

// The object itself as a dump shows it, without its children.
nlohmann::json OwnDump(const SceneObject& object) {
    nlohmann::json dump = engine::DumpObject(object);
    dump.erase("children");
    return dump;
}

// What wait-state compares: "active", "position", "localScale" (one when the dump leaves it
// out) and the other fields of the object's dump, or "Component.field" of its first component
// of that type. None when the object has no such field.
std::optional<nlohmann::json> StateAt(const SceneObject& object, const std::string& key) {
    nlohmann::json dump = OwnDump(object);
    // Only the first dot splits: "Slider.value" asks for value of a Slider, and any further dots
    // belong to the field name.
    std::size_t dot = key.find('.');
    if (dot == std::string::npos) {
        if (dump.contains(key)) return dump[key];
        if (key == "localScale") return nlohmann::json::array({1.0, 1.0, 1.0});
        return std::nullopt;
    }
    std::string type = key.substr(0, dot);
    std::string field = key.substr(dot + 1);
    for (const nlohmann::json& component : dump.value("components", nlohmann::json::array())) {
        // A component of the right type that lacks the field is passed over, so a later one of the
        // same type may answer.
        if (component["type"] == type && component.contains(field)) return component[field];
    }
    return std::nullopt;
}

// Numbers (and lists of them) match within the millimetre precision the commands print; the
// rest exactly.
bool StateMatches(const nlohmann::json& shown, const nlohmann::json& wanted) {
    constexpr double PRECISION = 0.001;
    if (shown.is_number() && wanted.is_number()) {
        // A value copied from a printed state matches the real one: 0.12345 is shown as 0.123,
        // which is 0.00045 away. 1.002 does not match 1.
        return std::abs(shown.get<double>() - wanted.get<double>()) <= PRECISION;
    }
    if (shown.is_array() && wanted.is_array()) {
        if (shown.size() != wanted.size()) return false;
        for (std::size_t index = 0; index < shown.size(); ++index) {
            if (!StateMatches(shown[index], wanted[index])) return false;
        }
        return true;
    }
    // Values of different kinds are unequal here: true is not 1, and the text "5" is not the
    // number 5.
    return shown == wanted;
}

// The components a person would look for on a line of a tree; every object has a transform.
std::string ComponentNames(const SceneObject& object) {
    std::string names;
    for (const Component* component : object.GetComponents<Component>()) {
        std::string name = component->TypeName();
        if (name == "Transform" || name == "RectTransform") continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// Positions and states read better at millimetre precision than as a float's full digits.
nlohmann::json Rounded(nlohmann::json value) {
    // 1.23456 becomes 1235 / 1000, so 1.235. Integers are left as they are, so a count is not
    // turned into a float.
    if (value.is_number_float()) return std::round(value.get<double>() * 1000.0) / 1000.0;
    if (value.is_structured()) {
        for (auto& element : value) element = Rounded(element);
    }
    return value;
}

// Prints an object on a line of its own, then its children one level deeper. `levels` counts from
// depth 0: with 3, depths 0, 1 and 2 are printed, and an object at depth 2 that has four children
// ends in "+4 children" instead of listing them.
void PrintTree(std::ostream& output, const SceneObject& object, std::size_t depth,
               std::size_t levels) {
    output << std::string(2 * depth, ' ') << object.name;
    if (!object.ActiveSelf()) output << " (inactive)";
    if (std::string names = ComponentNames(object); !names.empty()) output << "  [" << names << "]";
    if (auto shown = ShownText(object); shown && !shown->empty())
        output << "  \"" << *shown << "\"";
    if (object.ChildCount() > 0 && depth + 1 >= levels) {
        output << "  +" << object.ChildCount()
               << (object.ChildCount() == 1 ? " child" : " children");
    }
    output << "\n";
    if (depth + 1 >= levels) return;
    for (const SceneObject* child : object.Children()) PrintTree(output, *child, depth + 1, levels);
}

}  // namespace

// The two numbers in a row are the fewest and the most arguments. Handlers read the arguments up
// to the minimum without checking the list's size, so lowering a minimum here needs a check in the
// handler. The list is built once and never changed after that, so the span, and the pointers
// FindCommand returns, stay valid.
std::span<const ScenarioRunner::Command> ScenarioRunner::Commands() {
    using Runner = ScenarioRunner;
    // The table the parser checks lines against, `orvel3d --help` prints and Execute dispatches by.
    static const auto commands = std::to_array<Command>({
        {"wait-object", 1, 2, "PATH [SECONDS]", "until an active object has that path",
         &Runner::WaitObject},
        {"wait-gone", 1, 2, "PATH [SECONDS]", "until no active object has that path",
         &Runner::WaitGone},
        {"wait-count", 2, 3, "PATH N [SECONDS]", "until N active objects have that path",
         &Runner::WaitCount},
        {"wait-near", 4, 6, "PATH X Y Z [METRES [SECONDS]]",
         "until an active object at PATH stands that near (1 cm) the world point",
         &Runner::WaitNear},
        {"wait-text", 1, 2, "TEXT [SECONDS]", "until an active text shows TEXT", &Runner::WaitText},
        {"wait-log", 1, 2, "TEXT [SECONDS]", "until a log line contains TEXT", &Runner::WaitLog},
        {"wait-scene", 1, 2, "NAME [SECONDS]", "until the scene NAME (or build index) is loaded",
         &Runner::WaitScene},
        {"wait-interactable", 1, 2, "PATH [SECONDS]", "until the control at PATH can be used",
         &Runner::WaitInteractable},
        {"wait-state", 3, 4, "PATH KEY VALUE [SECONDS]",
         "until the object at PATH shows VALUE (or >=N, <=N, !=VALUE) for KEY: active, "
         "position, localScale or Component.field",
         &Runner::WaitState},
        {"wait-file", 1, 2, "FILE [SECONDS]", "until a file exists at FILE", &Runner::WaitFile},
        {"load-scene", 1, 1, "NAME", "load the scene NAME (or build index) in place of this one",
         &Runner::LoadScene},
        {"click", 1, 1, "PATH", "click the control at PATH (waits until it can be used)",
         &Runner::Click},
        {"type", 2, 2, "PATH TEXT", "type TEXT into the input field at PATH", &Runner::Type},
        {"clear", 1, 1, "PATH", "empty the input field at PATH", &Runner::Clear},
        {"submit", 1, 1, "PATH", "end editing the input field at PATH (Enter)", &Runner::Submit},
        {"toggle", 2, 2, "PATH on|off", "set the toggle at PATH", &Runner::SetToggle},
        {"drag", 2, 2, "PATH VALUE", "drag the slider at PATH to VALUE and let go", &Runner::Drag},
        {"expect-text", 2, 2, "PATH TEXT", "the text at PATH shows exactly TEXT",
         &Runner::ExpectText},
        {"expect-active", 2, 2, "PATH yes|no", "the object at PATH is (not) active",
         &Runner::ExpectActive},
        {"frames", 1, 1, "N", "run N frames", &Runner::Frames},
        {"seconds", 1, 1, "S", "run frames for S seconds of game time", &Runner::Seconds},
        {"trace", 1, 1, "PATH",
         "print the object at PATH as JSON after every frame, with the game time", &Runner::Trace},
        {"trace-end", 0, 0, "", "stop printing the traced objects", &Runner::TraceEnd},
        {"show", 1, 1, "PATH", "the object at PATH: active state, components, texts, children",
         &Runner::Show},
        {"tree", 0, 2, "[PATH] [DEPTH]", "the objects under PATH (the scene), DEPTH levels (3)",
         &Runner::Tree},
        {"texts", 0, 1, "[PATH]", "every text shown on screen (under PATH), with its path",
         &Runner::Texts},
        {"dump", 0, 1, "[FILE]", "write the scene as JSON to standard output or FILE",
         &Runner::Dump},
        {"screenshot", 1, 4, "FILE [WIDTH HEIGHT] [left|right|both]",
         "write a PNG of what the head camera (or one eye, or both) sees (640 x 480)",
         &Runner::Screenshot},
        {"echo", 1, 1, "TEXT", "print TEXT", &Runner::Echo},
        {"help", 0, 0, "", "list the commands", &Runner::Help},
        {"quit", 0, 1, "[CODE]", "end the run with an exit code (0)", &Runner::Quit},
    });
    static const std::vector<Command> withXR = [] {
        std::vector<Command> all(commands.begin(), commands.end());
        // The XR commands share one handler, XR, which looks the command up again by its name.
        // They come after the runner's own, and FindCommand takes the first match, so an XR
        // command of the same name would not be reached.
        for (const XRCommand& command : XRCommands()) {
            all.push_back({command.name, command.minimum, command.maximum, command.arguments,
                           command.help, &Runner::XR});
        }
        return all;
    }();
    return withXR;
}

const ScenarioRunner::Command* ScenarioRunner::FindCommand(std::string_view name) {
    std::span<const Command> commands = Commands();
    auto found = std::find_if(commands.begin(), commands.end(),
                              [name](const Command& command) { return command.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

// Only the address of the stream is kept, so it has to outlive the run and the traces LateUpdate
// prints. All members are set before the routine starts because Execute reads them.
void ScenarioRunner::Run(std::vector<ScenarioStep> scenarioSteps, std::ostream& stream,
                         InputOpen open, OnFailure failure) {
    steps = std::move(scenarioSteps);
    output = &stream;
    inputOpen = open == InputOpen::Yes;
    onFailure = failure;
    StartRoutine(Execute());
}

// Execute goes through the list by index and so comes to these steps in their turn. Once it has
// ended, through closed input, a failure or quit, added steps are not run.
void ScenarioRunner::Append(std::vector<ScenarioStep> more) {
    steps.insert(steps.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

// Does not end the step: a handler that calls this has to return by itself, and Execute looks at
// the mark only afterwards. Under Report the message goes to the output, under Stop to the error
// log as a single line.
void ScenarioRunner::Fail(const ScenarioStep& step, const std::string& why,
                          const std::vector<std::string>& nearest) {
    failed = true;
    // A person at a terminal reads the one plain line below, and goes on.
    if (onFailure == OnFailure::Report) {
        *output << "line " << step.line << ": " << Describe(step) << ": " << why << "\n";
        for (const std::string& match : nearest) *output << "  nearest: " << match << "\n";
        *output << std::flush;
        return;
    }
    std::string message = "Scenario failed at line " + std::to_string(step.line) + " (" +
                          Describe(step) + "): " + why;
    for (std::size_t index = 0; index < nearest.size(); ++index) {
        // Two matches are joined as "; nearest: A, B".
        message += (index == 0 ? "; nearest: " : ", ") + nearest[index];
    }
    log::Error(message);
}

// On null the failure has already been reported with the nearest paths, so callers just skip their
// work. AnyObjectAt, in contrast, leaves the reporting to its caller.
SceneObject* ScenarioRunner::ObjectAt(const ScenarioStep& step, const std::string& path) {
    SceneObject* object = ObjectPath::Find(GetWorld(), path, ObjectPath::Reach::Active);
    if (!object)
        Fail(step, "no active object at \"" + path + "\"", NearestMatches::Paths(GetWorld(), path));
    return object;
}

// An active object wins even when an inactive one of the same path comes earlier in the scene. An
// index counts only active objects in the first search and all of them in the second: with one
// active and one inactive Item, "Item[1]" finds nothing at first and then the second of the two.
SceneObject* ScenarioRunner::AnyObjectAt(const std::string& path) const {
    if (SceneObject* active = ObjectPath::Find(GetWorld(), path, ObjectPath::Reach::Active))
        return active;
    return ObjectPath::Find(GetWorld(), path, ObjectPath::Reach::Any);
}

// Waits until the object at the path has a usable control of the wanted type. Null means that Fail
// has been called, so callers only test for it. The object is looked up again in every frame,
// since it may be destroyed or replaced between frames; for the same reason the returned pointer
// is for use at once, not after another co_await.
template <typename Control>
Routine<Control*> ScenarioRunner::ReadyControl(const ScenarioStep& step, const std::string& path,
                                               const std::string& missing, Use use) {
    World& world = GetWorld();
    const Clock& clock = world.GetClock();
    const double deadline = clock.RealSeconds() + DEFAULT_TIMEOUT_SECONDS;
    bool toldWaiting = false;
    while (true) {
        SceneObject* object = ObjectPath::Find(world, path, ObjectPath::Reach::Active);
        Control* control = object ? object->GetComponent<Control>() : nullptr;
        // The object is there but has no such control, which counts as a wrong path, so the step
        // fails at once instead of using up the timeout.
        if (object && !control) {
            Fail(step, missing);
            co_return nullptr;
        }
        // Use::Reach asks only for an active and enabled control. Clear and Submit pass it, so
        // they also work on a field that is not interactable at the moment.
        bool usable = control && control->IsActiveAndEnabled() &&
                      (use == Use::Reach || control->IsInteractable());
        // A page shown this frame starts its components in the next one; before that a control
        // on it may do nothing.
        if (usable && !world.StartsPending()) co_return control;
        // Checked after the control itself, so one that gets ready in the last frame is still
        // returned.
        if (clock.RealSeconds() > deadline) {
            if (!object) {
                Fail(step, "no active object at \"" + path + "\"",
                     NearestMatches::Paths(world, path));
            } else {
                Fail(step,
                     usable ? "the scene is still starting" : "the control is not interactable");
            }
            co_return nullptr;
        }
        // Told once per step and only to a person at a terminal, not again in every frame.
        if (!toldWaiting && onFailure == OnFailure::Report) {
            *output << "waiting for " << path << " ...\n" << std::flush;
            toldWaiting = true;
        }
        co_await NextFrame{};
    }
}

Routine<bool> ScenarioRunner::WaitFor(std::function<bool()> condition, double seconds) {
    const Clock& clock = GetWorld().GetClock();
    double deadline = clock.RealSeconds() + seconds;
    // The condition is tested before the deadline, so it is tested at least once even with a
    // timeout of 0.
    while (!condition()) {
        if (clock.RealSeconds() > deadline) co_return false;
        co_await NextFrame{};
    }
    co_return true;
}

// Shared by the wait commands. `timeoutIndex` is the position of the optional SECONDS argument: 1
// after a lone PATH, 5 for wait-near, where METRES comes before it. `explain` is called only when
// time has run out, so its hints describe the scene as it is then, and the search for them is not
// repeated in every frame.
Routine<> ScenarioRunner::WaitStep(const ScenarioStep& step, std::function<bool()> condition,
                                   std::size_t timeoutIndex,
                                   std::function<std::vector<std::string>()> explain) {
    std::optional<double> seconds = DEFAULT_TIMEOUT_SECONDS;
    if (step.arguments.size() > timeoutIndex) seconds = NumberOf(step.arguments[timeoutIndex]);
    if (!seconds) {
        Fail(step, "the timeout is not a number");
        co_return;
    }
    // The message gives the timeout in its shortest form: 2.5 is told as "still waiting after 2.5
    // s".
    if (!co_await WaitFor(std::move(condition), *seconds)) {
        Fail(step, "still waiting after " + ShortNumber(*seconds) + " s",
             explain ? explain() : std::vector<std::string>{});
    }
}

// Takes the steps in order and sets exitCode when it ends. With open input, running out of steps
// means waiting for Append rather than ending.
Routine<> ScenarioRunner::Execute() {
    for (std::size_t index = 0; index < steps.size() || inputOpen; ++index) {
        while (index >= steps.size() && inputOpen) co_await NextFrame{};
        // The wait above also ends when the input is closed with nothing added; there is no step
        // to read then.
        if (index >= steps.size()) break;
        // A copy: appending may move the list while this step waits.
        const ScenarioStep step = steps[index];
        // WaitLog skips entries by the start of this note, so the two texts have to change
        // together.
        log::Info("Scenario line " + std::to_string(step.line) + ": " + Describe(step));
        const Command* command = FindCommand(step.command);
        if (command == nullptr) {
            Fail(step, "unknown command");
        } else {
            co_await (this->*command->perform)(step);
        }
        // Looked at before the failure mark, so a step that has set an exit code ends the run with
        // that code.
        if (exitCode) co_return;
        if (failed) {
            if (onFailure == OnFailure::Stop) {
                exitCode = 1;
                co_return;
            }
            // Otherwise the next step would count as failed even if it went well.
            failed = false;
        }
    }
    // Reached when the steps have run out. Under Report, steps that failed earlier do not change
    // this 0.
    exitCode = 0;
}

// The condition runs in later frames, so it holds its own copy of the path and looks the object up
// anew each time.
Routine<> ScenarioRunner::WaitObject(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string path = step.arguments[0];
    co_await WaitStep(
        step,
        [&world, path] {
            return ObjectPath::Find(world, path, ObjectPath::Reach::Active) != nullptr;
        },
        1, [&world, path] { return NearestMatches::Paths(world, path); });
}

// An object that was never there or is merely inactive counts as gone, so the wait may end at
// once.
Routine<> ScenarioRunner::WaitGone(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string path = step.arguments[0];
    co_await WaitStep(
        step,
        [&world, path] {
            return ObjectPath::Find(world, path, ObjectPath::Reach::Active) == nullptr;
        },
        1);
}

Routine<> ScenarioRunner::WaitCount(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string path = step.arguments[0];
    auto wanted = NumberOf(step.arguments[1]);
    if (!wanted || *wanted < 0) {
        Fail(step, "say how many objects");
        co_return;
    }
    // A fraction is cut off, so 2.7 waits for 2. The count has to match exactly: three objects do
    // not satisfy a wait for two, and 0 waits until none is left.
    std::size_t count = static_cast<std::size_t>(*wanted);
    auto countActive = [&world, path] {
        return ObjectPath::FindAll(world, path, ObjectPath::Reach::Active).size();
    };
    co_await WaitStep(
        step, [countActive, count] { return countActive() == count; }, 2,
        [countActive] {
            // Counted anew at the timeout, so the message tells the number at that moment, as in
            // "3 found".
            return std::vector<std::string>{std::to_string(countActive()) + " found"};
        });
}

Routine<> ScenarioRunner::WaitNear(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string path = step.arguments[0];
    glm::vec3 point{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        auto value = NumberOf(step.arguments[1 + axis]);
        // NumberOf reads "inf" and "nan" too, and neither is a place in the scene.
        if (!value || !std::isfinite(*value)) {
            Fail(step, "the point is not three numbers");
            co_return;
        }
        point[axis] = static_cast<float>(*value);
    }
    std::optional<double> within = DEFAULT_NEAR_METRES;
    if (step.arguments.size() > 4) within = NumberOf(step.arguments[4]);
    // Written as a negated >= so that "nan", for which every comparison is false, is refused along
    // with negative distances.
    if (!within || !(*within >= 0.0)) {
        Fail(step, "the distance is not a number of metres");
        co_return;
    }
    float near = static_cast<float>(*within);
    // Several objects may share the path (every avatar's head): any one of them will do.
    auto nearest = [&world, path, point] {
        std::optional<glm::vec3> best;
        for (const SceneObject* object :
             ObjectPath::FindAll(world, path, ObjectPath::Reach::Active)) {
            glm::vec3 position = object->transform.Position();
            // A strict comparison keeps the first of several objects that are equally near.
            if (!best || glm::distance(position, point) < glm::distance(*best, point)) {
                best = position;
            }
        }
        return best;
    };
    co_await WaitStep(
        step,
        [nearest, point, near] {
            auto best = nearest();
            // The edge counts as near: with the default of 0.01, an object 0.005 away ends the
            // wait and one 0.02 away does not. With no active object at the path there is no
            // position, and the wait goes on.
            return best && glm::distance(*best, point) <= near;
        },
        5,
        [nearest] {
            auto best = nearest();
            // Tells a path that names nothing active from an object that is there but too far
            // away.
            if (!best) return std::vector<std::string>{"no active object there"};
            std::string text = "the nearest stands at";
            for (int axis = 0; axis < 3; ++axis) {
                text += " " + ShortNumber(std::round((*best)[axis] * 1000.0) / 1000.0);
            }
            return std::vector<std::string>{text};
        });
}

Routine<> ScenarioRunner::WaitText(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string wanted = step.arguments[0];
    co_await WaitStep(
        step,
        [&world, wanted] {
            for (ui::Text* text : world.FindAll<ui::Text>()) {
                if (text->IsActiveAndEnabled() &&
                    text->PlainText().find(wanted) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        1, [&world, wanted] { return NearestMatches::Texts(world, wanted); });
}

Routine<> ScenarioRunner::WaitLog(const ScenarioStep& step) {
    std::string wanted = step.arguments[0];
    // The runner's own "Scenario line" notes name the text too; they don't count.
    co_await WaitStep(
        step,
        [this, wanted] {
            // Goes through every entry the log holds, so a line written before this step began
            // also ends the wait.
            for (const LogEntry& entry : log.Entries()) {
                if (entry.message.starts_with("Scenario line ")) continue;
                if (entry.message.find(wanted) != std::string::npos) return true;
            }
            return false;
        },
        1);
}

Routine<> ScenarioRunner::WaitScene(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string scene = step.arguments[0];
    co_await WaitStep(
        step,
        [&world, scene] {
            const SceneInfo& active = world.ActiveScene();
            // The build index is compared as text: "2" matches the index 2, while "02" does not.
            return active.name == scene || std::to_string(active.buildIndex) == scene;
        },
        1,
        [&world] { return std::vector<std::string>{"the scene is " + world.ActiveScene().name}; });
}

// Unlike ReadyControl this keeps waiting when the object has no control at all, so one added later
// still counts. Pending starts are not looked at.
Routine<> ScenarioRunner::WaitInteractable(const ScenarioStep& step) {
    World& world = GetWorld();
    std::string path = step.arguments[0];
    co_await WaitStep(
        step,
        [&world, path] {
            SceneObject* object = ObjectPath::Find(world, path, ObjectPath::Reach::Active);
            auto* control = object ? object->GetComponent<ui::Selectable>() : nullptr;
            return control && control->IsActiveAndEnabled() && control->IsInteractable();
        },
        1, [&world, path] { return NearestMatches::Paths(world, path); });
}

Routine<> ScenarioRunner::WaitState(const ScenarioStep& step) {
    std::string path = step.arguments[0];
    std::string key = step.arguments[1];
    // ">=N" and "<=N" compare numbers, "!=VALUE" waits for anything else; a value that is not
    // JSON (a bare word) is a text.
    std::string text = step.arguments[2];
    // ">=5" gives the relation ">=" and the text "5". Any other start, such as "Ready", leaves the
    // relation empty, which stands for a plain match.
    std::string relation = text.substr(0, 2);
    if (relation == ">=" || relation == "<=" || relation == "!=") {
        text = text.substr(2);
    } else {
        relation.clear();
    }
    // Exceptions are turned off, so text that is not JSON comes back as a discarded value. "true"
    // becomes a boolean and "[0, 1.5, 0]" a list, while the bare word Ready stays a text.
    nlohmann::json wanted = nlohmann::json::parse(text, nullptr, false);
    if (wanted.is_discarded()) wanted = text;
    // No state could ever meet such a bound, so the step fails now rather than after the timeout.
    if ((relation == ">=" || relation == "<=") && !wanted.is_number()) {
        Fail(step, "compare with a number: " + step.arguments[2]);
        co_return;
    }
    auto holds = [relation, wanted](const nlohmann::json& state) {
        if (relation == "!=") return !StateMatches(state, wanted);
        if (relation.empty()) return StateMatches(state, wanted);
        if (!state.is_number()) return false;
        double value = state.get<double>();
        double bound = wanted.get<double>();
        // Bounds are exact, without the tolerance a plain match has: 0.9999 does not meet ">=1",
        // although it is printed as 1.0.
        return relation == ">=" ? value >= bound : value <= bound;
    };
    auto shown = [this, path, key]() -> std::optional<nlohmann::json> {
        // Inactive objects are found as well, which is what lets a scenario wait for "active" to
        // become false.
        SceneObject* object = AnyObjectAt(path);
        return object ? StateAt(*object, key) : std::nullopt;
    };
    co_await WaitStep(
        step,
        [shown, holds] {
            std::optional<nlohmann::json> state = shown();
            // The field has to be there before it is compared, so a missing object or field does
            // not satisfy "!=VALUE" either.
            return state && holds(*state);
        },
        3,
        [this, shown, path, key] {
            // The failure has three forms: no object at the path, an object without the field, or
            // the value it has instead.
            if (!AnyObjectAt(path)) return NearestMatches::Paths(GetWorld(), path);
            std::optional<nlohmann::json> state = shown();
            return std::vector<std::string>{state ? key + " is " + Rounded(*state).dump()
                                                  : "it shows no " + key};
        });
}

Routine<> ScenarioRunner::WaitFile(const ScenarioStep& step) {
    std::filesystem::path file = step.arguments[0];
    co_await WaitStep(
        step,
        [file] {
            std::error_code error;
            // This overload reports trouble through the error code instead of throwing; on an
            // error it returns false and the wait goes on. Dump gives its file the final name only
            // after writing it, so waiting for that name does not end on half a file.
            return std::filesystem::exists(file, error);
        },
        1);
}

Routine<> ScenarioRunner::Trace(const ScenarioStep& step) {
    // A path is kept once, so tracing it twice does not print it twice in a frame. The object need
    // not exist yet.
    if (std::find(traced.begin(), traced.end(), step.arguments[0]) == traced.end()) {
        traced.push_back(step.arguments[0]);
    }
    co_return;
}

Routine<> ScenarioRunner::TraceEnd(const ScenarioStep&) {
    traced.clear();
    co_return;
}

// Prints one line of JSON per traced path, whichever step is running. The line is put together by
// hand because nlohmann::json sorts its keys, which would put "deltaTime" first. An object that is
// not there is printed as null, so the path still has its line in every frame. Numbers are not
// rounded here, unlike in Show.
void ScenarioRunner::LateUpdate() {
    if (traced.empty() || output == nullptr) return;
    const FrameTime& time = GetWorld().Time();
    for (const std::string& path : traced) {
        SceneObject* object = AnyObjectAt(path);
        // "trace" first, so a reader tells these lines from dumps by their start.
        *output << "{\"trace\":" << nlohmann::json(path).dump() << ",\"frame\":" << time.frameCount
                << ",\"time\":" << nlohmann::json(time.time).dump()
                << ",\"deltaTime\":" << nlohmann::json(time.deltaTime).dump()
                << ",\"object\":" << (object ? OwnDump(*object) : nlohmann::json()).dump() << "}\n";
    }
    *output << std::flush;
}

Routine<> ScenarioRunner::Click(const ScenarioStep& step) {
    auto* control =
        co_await ReadyControl<ui::Selectable>(step, step.arguments[0], "nothing to click there");
    // Click may still refuse, and that is a failure of the step too. A null control has been
    // reported by ReadyControl already.
    if (control && !control->Click()) Fail(step, "the control is not interactable");
}

Routine<> ScenarioRunner::Type(const ScenarioStep& step) {
    auto* field =
        co_await ReadyControl<ui::InputField>(step, step.arguments[0], "no input field there");
    if (field && !field->TypeText(step.arguments[1])) Fail(step, "the field is not interactable");
}

// SetText replaces the content directly instead of typing, so the field only has to be active and
// enabled, not interactable.
Routine<> ScenarioRunner::Clear(const ScenarioStep& step) {
    auto* field = co_await ReadyControl<ui::InputField>(step, step.arguments[0],
                                                        "no input field there", Use::Reach);
    if (field) field->SetText("");
}

Routine<> ScenarioRunner::Submit(const ScenarioStep& step) {
    auto* field = co_await ReadyControl<ui::InputField>(step, step.arguments[0],
                                                        "no input field there", Use::Reach);
    if (field) field->Submit();
}

Routine<> ScenarioRunner::SetToggle(const ScenarioStep& step) {
    const std::string& state = step.arguments[1];
    // Checked before waiting for the toggle, so a wrong word is told at once.
    if (state != "on" && state != "off") {
        Fail(step, "say on or off");
        co_return;
    }
    auto* toggle = co_await ReadyControl<ui::Toggle>(step, step.arguments[0], "no toggle there");
    // Clicked only when its state differs from the wanted one: "on" for a toggle that is on
    // already does nothing and succeeds.
    if (toggle && toggle->IsOn() != (state == "on") && !toggle->Click()) {
        Fail(step, "the toggle is not interactable");
    }
}

Routine<> ScenarioRunner::Drag(const ScenarioStep& step) {
    float value = 0.0f;
    const std::string& text = step.arguments[1];
    // Read directly as a float, the type the slider takes, where NumberOf would give a double.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        Fail(step, "not a number: " + text);
        co_return;
    }
    auto* slider = co_await ReadyControl<ui::Slider>(step, step.arguments[0], "no slider there");
    if (!slider) co_return;
    // As a pointer drag does: its start, the value changes, its end.
    auto* trigger = slider->Owner().GetComponent<ui::EventTrigger>();
    // The trigger is optional; without one only the value changes. There is no co_await between
    // here and the end of the drag, so all three happen in the same frame.
    if (trigger) trigger->Invoke(ui::EventTriggerType::BeginDrag);
    slider->SetValue(value);
    if (trigger) trigger->Invoke(ui::EventTriggerType::EndDrag);
}

// Looks once and does not wait: a text that takes time to appear needs a wait-text step before
// this one. Only an active object is accepted, and the text has to match as a whole.
Routine<> ScenarioRunner::ExpectText(const ScenarioStep& step) {
    if (SceneObject* object = ObjectAt(step, step.arguments[0])) {
        auto shown = ShownText(*object);
        if (!shown) {
            Fail(step, "no text there");
        } else if (*shown != step.arguments[1]) {
            Fail(step, "it shows \"" + *shown + "\"");
        }
    }
    co_return;
}

Routine<> ScenarioRunner::ExpectActive(const ScenarioStep& step) {
    bool wanted = step.arguments[1] == "yes" || step.arguments[1] == "true";
    // Searches active and inactive objects together instead of preferring active ones as
    // AnyObjectAt does. The path thus means the same object whether it is shown or hidden, and an
    // index does not shift when one of its siblings is switched off.
    SceneObject* object = ObjectPath::Find(GetWorld(), step.arguments[0], ObjectPath::Reach::Any);
    if (!object) {
        // A missing object fails for "no" as well: inactive is not the same as absent.
        Fail(step, "no object at \"" + step.arguments[0] + "\"",
             NearestMatches::Paths(GetWorld(), step.arguments[0]));
    } else if (object->ActiveInHierarchy() != wanted) {
        Fail(step, wanted ? "it is inactive" : "it is active");
    }
    co_return;
}

Routine<> ScenarioRunner::Frames(const ScenarioStep& step) {
    auto count = NumberOf(step.arguments[0]);
    if (!count || *count < 0) {
        Fail(step, "say how many frames");
        co_return;
    }
    // A fraction is cut off, and 0 goes on without letting a frame pass.
    for (int frame = 0; frame < static_cast<int>(*count); ++frame) co_await NextFrame{};
}

Routine<> ScenarioRunner::Seconds(const ScenarioStep& step) {
    auto seconds = NumberOf(step.arguments[0]);
    if (!seconds || *seconds < 0) {
        Fail(step, "say how many seconds");
        co_return;
    }
    // This counts game time, while the timeouts of the wait commands count real time.
    co_await WaitForSeconds{*seconds};
}

Routine<> ScenarioRunner::Show(const ScenarioStep& step) {
    SceneObject* object = AnyObjectAt(step.arguments[0]);
    if (!object) {
        Fail(step, "no object at \"" + step.arguments[0] + "\"",
             NearestMatches::Paths(GetWorld(), step.arguments[0]));
        co_return;
    }
    std::ostream& out = *output;
    // Rounded as a whole, so everything taken from the dump below is at millimetre precision.
    nlohmann::json dump = Rounded(engine::DumpObject(*object));
    out << object->Path() << "\n";
    out << "  active: " << (object->ActiveSelf() ? "yes" : "no")
        << ", in the hierarchy: " << (object->ActiveInHierarchy() ? "yes" : "no") << "\n";
    out << "  position: " << dump["position"].dump();
    // The dump may leave out the scale, the layer and the tag, so each is printed only when it is
    // there.
    if (dump.contains("localScale")) out << ", scale: " << dump["localScale"].dump();
    if (dump.contains("layer")) out << ", layer: " << dump["layer"].dump();
    if (dump.contains("tag")) out << ", tag: " << dump["tag"].get<std::string>();
    out << "\n";
    for (nlohmann::json& component : dump.value("components", nlohmann::json::array())) {
        // Type and enabled are read first and then removed, so that what remains is just the
        // component's own fields. A line may read: Slider (disabled) {"value":0.5}.
        std::string type = component["type"];
        bool enabled = component["enabled"];
        component.erase("type");
        component.erase("enabled");
        out << "  " << type << (enabled ? "" : " (disabled)");
        if (!component.empty()) out << " " << component.dump();
        out << "\n";
    }
    for (const ui::Text* text : object->GetComponentsInChildren<ui::Text>(IncludeInactive::Yes)) {
        if (text->PlainText().empty()) continue;
        // Cuts the object's own path off the front: for "Canvas/Page" a text at
        // "Canvas/Page/Title" leaves "/Title", printed as "Title". A text on the object itself
        // leaves nothing and is printed without a path.
        std::string relative = text->Owner().Path().substr(object->Path().size());
        out << "  text " << (relative.empty() ? "" : relative.substr(1) + " ") << "\""
            << text->PlainText() << "\"" << (text->IsActiveAndEnabled() ? "" : " (hidden)") << "\n";
    }
    if (object->ChildCount() > 0) {
        out << "  children:";
        for (const SceneObject* child : object->Children()) {
            out << " " << child->name << (child->ActiveSelf() ? "" : " (inactive)");
        }
        out << "\n";
    }
    out << std::flush;
}

// Accepts "tree", "tree 2", "tree Canvas" and "tree Canvas 2". An object whose name is a number
// can be given only together with a depth, as in "tree 2 3".
Routine<> ScenarioRunner::Tree(const ScenarioStep& step) {
    const auto& arguments = step.arguments;
    std::optional<std::string> path;
    std::optional<double> depth = static_cast<double>(DEFAULT_TREE_DEPTH);
    // A lone number is a depth for the whole scene.
    if (arguments.size() == 1 && NumberOf(arguments[0])) {
        depth = NumberOf(arguments[0]);
    } else if (!arguments.empty()) {
        path = arguments[0];
        if (arguments.size() == 2) depth = NumberOf(arguments[1]);
    }
    if (!depth || *depth < 1) {
        Fail(step, "say how many levels (1 or more)");
        co_return;
    }
    auto levels = static_cast<std::size_t>(*depth);
    if (!path) {
        for (const SceneObject* root : GetWorld().Roots()) PrintTree(*output, *root, 0, levels);
    } else if (SceneObject* object = AnyObjectAt(*path)) {
        *output << object->Path() << "\n";
        // The path line stands for depth 0, so the children start at 1 and the limit moves up by
        // one. With DEPTH 1 exactly the direct children are listed.
        for (const SceneObject* child : object->Children())
            PrintTree(*output, *child, 1, levels + 1);
    } else {
        Fail(step, "no object at \"" + *path + "\"", NearestMatches::Paths(GetWorld(), *path));
    }
    *output << std::flush;
}

Routine<> ScenarioRunner::Texts(const ScenarioStep& step) {
    std::vector<ui::Text*> texts;
    if (step.arguments.empty()) {
        // This list may hold hidden texts, so the loop below filters for both cases.
        texts = GetWorld().FindAll<ui::Text>();
    } else if (SceneObject* object = ObjectAt(step, step.arguments[0])) {
        texts = object->GetComponentsInChildren<ui::Text>();
    }
    for (const ui::Text* text : texts) {
        if (!text->IsActiveAndEnabled() || text->PlainText().empty()) continue;
        *output << text->Owner().Path() << ": \"" << text->PlainText() << "\"\n";
    }
    *output << std::flush;
    co_return;
}

Routine<> ScenarioRunner::Dump(const ScenarioStep& step) {
    nlohmann::json dump = engine::DumpScene(GetWorld());
    // To the output the scene goes as a single line, which suits a program reading line by line;
    // the file is indented for people.
    if (step.arguments.empty()) {
        *output << dump.dump() << std::endl;
        co_return;
    }
    // Whoever watches for the file sees it only once it is whole.
    const std::string& path = step.arguments[0];
    std::string partial = path + ".partial";
    std::ofstream file(partial);
    file << dump.dump(2) << '\n';
    // Closing writes out what is still buffered, so a full disk shows in the stream's state before
    // the rename. After a failed write the file at the final path is left as it was.
    file.close();
    std::error_code renamed;
    if (file) std::filesystem::rename(partial, path, renamed);
    if (!file || renamed) Fail(step, "cannot write " + path);
}

Routine<> ScenarioRunner::Screenshot(const ScenarioStep& step) {
    const auto& arguments = step.arguments;
    int width = 640, height = 480;
    render::CaptureView view = render::CaptureView::Head;
    // The position of the first argument not read yet. "a.png left" reads the view at 1, "a.png
    // 800 600 both" at 3. In "a.png 800" the number stands where a view is expected and is
    // refused.
    std::size_t next = 1;
    if (arguments.size() >= 3) {
        auto wide = NumberOf(arguments[1]), high = NumberOf(arguments[2]);
        if (!wide || !high || *wide != std::floor(*wide) || *high != std::floor(*high)) {
            Fail(step, "the size is WIDTH HEIGHT in whole pixels");
            co_return;
        }
        // Converting a double outside the range of int is undefined, so the size is brought into
        // range first: 1e12 becomes 1000000, and any negative size becomes -1.
        width = static_cast<int>(std::clamp(*wide, -1.0, 1e6));
        height = static_cast<int>(std::clamp(*high, -1.0, 1e6));
        next = 3;
    }
    if (arguments.size() > next) {
        const std::string& eyes = arguments[next];
        if (eyes == "left") {
            view = render::CaptureView::LeftEye;
        } else if (eyes == "right") {
            view = render::CaptureView::RightEye;
        } else if (eyes == "both") {
            view = render::CaptureView::BothEyes;
        } else {
            Fail(step, "the view is left, right or both, not " + eyes);
            co_return;
        }
        ++next;
    }
    if (next != arguments.size()) {
        Fail(step, "screenshot takes FILE [WIDTH HEIGHT] [left|right|both]");
        co_return;
    }
    // Asked for only after the arguments have been checked, so a mistake in the step is told even
    // in a process that draws nothing.
    render::ViewCapture* capture = render::ViewCapture::Current();
    if (!capture) {
        Fail(step, "this process draws nothing");
        co_return;
    }
    Status written = capture->WriteScreenshot(arguments[0], width, height, view);
    if (!written) Fail(step, written.ErrorText());
}

Routine<> ScenarioRunner::LoadScene(const ScenarioStep& step) {
    World& world = GetWorld();
    const std::string& scene = step.arguments[0];
    // A text that reads as a number is taken for a build index, so a scene whose name is a number
    // cannot be loaded by that name.
    auto index = NumberOf(scene);
    bool loaded = index ? world.LoadScene(static_cast<int>(*index))
                        : world.LoadScene(std::string_view(scene));
    if (!loaded) Fail(step, "there is no scene " + scene);
    co_return;
}

Routine<> ScenarioRunner::Echo(const ScenarioStep& step) {
    *output << step.arguments[0] << std::endl;
    co_return;
}

Routine<> ScenarioRunner::Help(const ScenarioStep&) {
    *output << ScenarioHelp() << std::flush;
    co_return;
}

// Only sets the code; Execute sees it when this handler returns and leaves the remaining steps
// unrun, even with open input. "quit" gives 0, "quit 3" gives 3, and a code that is not a number
// gives 1.
Routine<> ScenarioRunner::Quit(const ScenarioStep& step) {
    auto code = step.arguments.empty() ? std::optional<double>(0) : NumberOf(step.arguments[0]);
    exitCode = code ? static_cast<int>(*code) : 1;
    co_return;
}

}  // namespace engine::automation

namespace engine::automation {

// The table entry holds just this shared handler, so the command is looked up a second time in the
// XR table. Its perform returns the reason for a failure, or nothing when it went well, and it
// runs to its end without letting a frame pass.
Routine<> ScenarioRunner::XR(const ScenarioStep& step) {
    const XRCommand* command = FindXRCommand(step.command);
    if (command == nullptr) {
        Fail(step, "unknown command");
    } else if (auto error = command->perform(GetWorld(), step.arguments)) {
        Fail(step, *error);
    }
    co_return;
}

}  // namespace engine::automation
