#pragma once

#include "engine/automation/Scenario.h"
#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::automation {

// Drives a headset the way a person would: waits for what the screen shows, clicks controls by
// object path, types into input fields, steps frames and shows or dumps the scene. It lives on an
// object kept across scene loads; each step runs on the main thread between frames. A step that
// fails (a wait that times out, a path with nothing to click) ends the run with exit code 1, or,
// for a person typing at a terminal, is reported with the nearest paths or texts and the run
// goes on.
class ScenarioRunner : public Component {
public:
    // Default time a wait may take, in real seconds.
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 15.0;

    // One command of a scenario: its name, how many arguments it takes, their pattern and help
    // line for the usage text, and the step that performs it.
    struct Command {
        std::string_view name;
        std::size_t minimum;
        std::size_t maximum;
        std::string_view arguments;
        std::string_view help;
        Routine<> (ScenarioRunner::*perform)(const ScenarioStep& step);
    };
    // Every command, in the order the usage text lists them.
    static std::span<const Command> Commands();
    // The command of that name; none for an unknown one.
    static const Command* FindCommand(std::string_view name);

    // With InputOpen::Yes the run goes on waiting for steps given by Append until EndInput.
    enum class InputOpen { No, Yes };
    // What a failed step does: end the run with exit code 1, or report why on the output and go
    // on with the next step (a person at a terminal).
    enum class OnFailure { Stop, Report };
    // Starts the steps; `output` receives what the steps show (dumps, echoes, trees, reports).
    void Run(std::vector<ScenarioStep> steps, std::ostream& output, InputOpen open = InputOpen::No,
             OnFailure onFailure = OnFailure::Stop);
    // More steps for a run whose input is open (a person typing, a pipe).
    void Append(std::vector<ScenarioStep> more);
    void EndInput() { inputOpen = false; }
    // Ends the run at once with `code` (input that cannot be understood).
    void Abort(int code) { exitCode = code; }
    // The run's exit code once it has ended.
    std::optional<int> ExitCode() const { return exitCode; }

    // Prints the traced objects at the end of the frame.
    void LateUpdate() override;

private:
    Routine<> Execute();
    // Runs frames until `condition` holds; false once `seconds` of real time have passed.
    Routine<bool> WaitFor(std::function<bool()> condition, double seconds);
    // A wait whose timeout is the step's argument at `timeoutIndex`; on a timeout the step fails
    // with what `explain` adds (the nearest paths or texts).
    Routine<> WaitStep(const ScenarioStep& step, std::function<bool()> condition,
                       std::size_t timeoutIndex,
                       std::function<std::vector<std::string>()> explain = {});
    void Fail(const ScenarioStep& step, const std::string& why,
              const std::vector<std::string>& nearest = {});
    // The active object at `path`; none, after failing the step, when there is none.
    SceneObject* ObjectAt(const ScenarioStep& step, const std::string& path);
    // The control of type `Control` at `path` once it is ready: active and enabled (and
    // interactable, with Use::Interact) in a scene whose live components have all started.
    // Waits for it up to the default timeout; none, after failing the step, when it does not
    // come or the object there has no such control (`missing` says so).
    enum class Use { Interact, Reach };
    template <typename Control>
    Routine<Control*> ReadyControl(const ScenarioStep& step, const std::string& path,
                                   const std::string& missing, Use use = Use::Interact);
    // The object at `path`, active or not, active ones first; none when there is none.
    SceneObject* AnyObjectAt(const std::string& path) const;

    Routine<> WaitObject(const ScenarioStep& step);
    Routine<> WaitGone(const ScenarioStep& step);
    Routine<> WaitCount(const ScenarioStep& step);
    Routine<> WaitNear(const ScenarioStep& step);
    Routine<> WaitText(const ScenarioStep& step);
    Routine<> WaitLog(const ScenarioStep& step);
    Routine<> WaitScene(const ScenarioStep& step);
    Routine<> WaitInteractable(const ScenarioStep& step);
    Routine<> WaitState(const ScenarioStep& step);
    Routine<> WaitFile(const ScenarioStep& step);
    Routine<> Trace(const ScenarioStep& step);
    Routine<> TraceEnd(const ScenarioStep& step);
    Routine<> LoadScene(const ScenarioStep& step);
    Routine<> Click(const ScenarioStep& step);
    Routine<> Type(const ScenarioStep& step);
    Routine<> Clear(const ScenarioStep& step);
    Routine<> Submit(const ScenarioStep& step);
    Routine<> SetToggle(const ScenarioStep& step);
    Routine<> Drag(const ScenarioStep& step);
    Routine<> ExpectText(const ScenarioStep& step);
    Routine<> ExpectActive(const ScenarioStep& step);
    Routine<> Frames(const ScenarioStep& step);
    Routine<> Seconds(const ScenarioStep& step);
    Routine<> Show(const ScenarioStep& step);
    Routine<> Tree(const ScenarioStep& step);
    Routine<> Texts(const ScenarioStep& step);
    Routine<> Dump(const ScenarioStep& step);
    Routine<> Screenshot(const ScenarioStep& step);
    Routine<> Echo(const ScenarioStep& step);
    Routine<> Help(const ScenarioStep& step);
    Routine<> Quit(const ScenarioStep& step);
    // The XR commands of XRCommands.h, which drive the simulated headset.
    Routine<> XR(const ScenarioStep& step);

    std::vector<ScenarioStep> steps;
    bool inputOpen = false;
    OnFailure onFailure = OnFailure::Stop;
    std::ostream* output = nullptr;
    std::optional<int> exitCode;
    bool failed = false;
    LogCapture log;
    // The paths that trace prints after every frame.
    std::vector<std::string> traced;
};

}  // namespace engine::automation
