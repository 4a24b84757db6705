#pragma once

#include "engine/automation/Scenario.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine::automation {

// Drives a headset the way a person would: waits for what the screen shows, clicks controls by
// object path, types into input fields, steps frames and dumps the scene. It lives on an object
// kept across scene loads; each step runs on the main thread between frames. A step that fails
// (a wait that times out, a path with nothing to click) ends the run with exit code 1.
class ScenarioRunner : public Component {
public:
    // Default time a wait may take, in real seconds.
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 15.0;

    // Starts the steps; `output` receives dumps and echoes. With InputOpen::Yes the run goes on
    // waiting for steps given by Append until EndInput.
    enum class InputOpen { No, Yes };
    void Run(std::vector<ScenarioStep> steps, std::ostream& output, InputOpen open = InputOpen::No);
    // More steps for a run whose input is open (a person typing, a pipe).
    void Append(std::vector<ScenarioStep> more);
    void EndInput() { inputOpen = false; }
    // The run's exit code once it has ended.
    std::optional<int> ExitCode() const { return exitCode; }

private:
    Routine<> Execute();
    Routine<> Perform(const ScenarioStep& step);
    // Runs frames until `condition` holds; false once `seconds` of real time have passed.
    Routine<> WaitFor(std::function<bool()> condition, double seconds, bool& met);
    void Fail(const ScenarioStep& step, const std::string& why);

    std::vector<ScenarioStep> steps;
    bool inputOpen = false;
    std::ostream* output = nullptr;
    std::optional<int> exitCode;
    bool failed = false;
    LogCapture log;
};

}  // namespace engine::automation
