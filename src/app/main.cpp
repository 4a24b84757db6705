// orvel3d: the headset app. On this machine a headset is a process; --headless runs the frame
// loop without a window, driven by an optional scenario.

#include "src/app/AppScenes.h"
#include "src/app/AppSettings.h"

#include "engine/automation/Scenario.h"
#include "engine/automation/ScenarioRunner.h"
#include "engine/core/ActionQueue.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadScheduling.h"
#include "engine/core/World.h"
#include "engine/gpu/DesktopWindow.h"
#include "engine/gpu/GlContext.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Settings.h"
#include "engine/render/ViewCapture.h"
#include "engine/xr/Camera.h"
#include "engine/xr/DesktopHeadsetControls.h"
#include "engine/xr/DesktopInput.h"
#include "engine/xr/SimulatedPassthroughRuntime.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::atomic<bool> stopRequested = false;

// Does no more than set the flag, as logging or cleanup is not allowed in a signal handler. The
// frame loop tests the flag before each frame and then leaves through the end of main.
void RequestStop(int) {
    stopRequested = true;
}

void PrintUsage(std::ostream& stream) {
    stream << "usage: orvel3d [--headless|--window] [--scenario FILE|-] [--frame-rate N]\n\n"
              "--window shows the head camera's view in a desktop window and drives the headset\n"
              "from the desk: the pointer aims the right controller's ray, left click is its\n"
              "trigger, right click its grip; dragging with the middle button (or the arrow\n"
              "keys) turns the head; W/A/S/D move, Q/E snap-turn, the wheel scrolls.\n\n"
              "Settings come from $ORVEL_SETTINGS (docs/settings.md).\n"
              "A scenario drives the headset, one command a line (\"-\" reads them from standard\n"
              "input; at a terminal a failed command is reported and the session goes on):\n"
           << engine::automation::ScenarioHelp();
}

struct Options {
    bool help = false;
    bool headless = false;
    bool window = false;
    std::string scenarioPath;
    double frameRate = 60.0;
};

std::optional<Options> ReadOptions(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        auto value = [&]() -> std::optional<std::string> {
            if (index + 1 >= argc) return std::nullopt;
            return std::string(argv[++index]);
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--window") {
            options.window = true;
        } else if (argument == "--scenario") {
            auto path = value();
            if (!path) return std::nullopt;
            options.scenarioPath = *path;
        } else if (argument == "--frame-rate") {
            auto rate = value();
            if (!rate) return std::nullopt;
            options.frameRate = std::atof(rate->c_str());
            if (options.frameRate <= 0) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::optional<std::string> ReadScenario(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    engine::gpu::GlContext::ConfigureProcess();
    auto options = ReadOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (options->help) {
        PrintUsage(std::cout);
        return 0;
    }
    if (options->headless && options->window) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (!options->headless && !options->window) {
        engine::log::Info("Running headless; --window opens a desktop window");
    }

    auto settings = engine::platform::Settings::Load();
    if (!settings) {
        engine::log::Error("The settings cannot be read: " + settings.ErrorText());
        return 2;
    }
    if (engine::Status checked = CheckAppSettings(settings.Value()); !checked) {
        engine::log::Error("The settings cannot be read: Settings file " +
                           settings->SourceFile().string() + ": " + checked.ErrorText());
        return 2;
    }
    ApplyAppSettings(std::move(settings).Value());

    std::vector<engine::automation::ScenarioStep> steps;
    bool interactive = options->scenarioPath == "-";
    if (!options->scenarioPath.empty() && !interactive) {
        auto text = ReadScenario(options->scenarioPath);
        if (!text) {
            engine::log::Error("The scenario " + options->scenarioPath + " cannot be read");
            return 2;
        }
        auto parsed = engine::automation::ParseScenario(*text);
        if (!parsed) {
            engine::log::Error("The scenario is not valid: " + parsed.ErrorText());
            return 2;
        }
        steps = std::move(parsed).Value();
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    // The headset here is simulated: scenario commands pose it and press its buttons.
    engine::xr::SimulatedXRRuntime runtime;
    engine::xr::XRRuntime::SetCurrent(&runtime);
    engine::xr::SimulatedPassthroughRuntime passthrough;
    engine::xr::PassthroughRuntime::SetCurrent(&passthrough);
    // Pictures are drawn on demand: the GPU starts with the first screenshot asked for.
    engine::gpu::HeadCameraCapture capture;
    engine::render::ViewCapture::SetCurrent(&capture);

    engine::RealClock clock;
    engine::World world(clock);
    engine::physics::PhysicsWorld physics(world);
    RegisterAppScenes(world);

    engine::automation::ScenarioRunner* runner = nullptr;
    if (!options->scenarioPath.empty()) {
        engine::SceneObject& automation = world.CreateObject("Automation");
        world.KeepAcrossLoads(automation);
        runner = &automation.AddComponent<engine::automation::ScenarioRunner>();
    }
    world.LoadScene(SIGN_IN_SCENE);
    using Runner = engine::automation::ScenarioRunner;
    // A person at a terminal gets a failed step explained and goes on; a pipe is a scenario like
    // a file and stops at its first failure.
    bool atTerminal = interactive && isatty(STDIN_FILENO) == 1;
    if (runner) {
        runner->Run(std::move(steps), std::cout,
                    interactive ? Runner::InputOpen::Yes : Runner::InputOpen::No,
                    atTerminal ? Runner::OnFailure::Report : Runner::OnFailure::Stop);
    }
    if (atTerminal) std::cout << "Type help for the commands, quit to leave." << std::endl;

    // Standard input is read line by line as it comes, so a person can type commands while the
    // headset runs; each line joins the run on the main thread.
    static engine::ActionQueue typed;
    if (interactive) {
        std::thread([runner, atTerminal] {
            std::string line;
            int number = 0;
            while (std::getline(std::cin, line)) {
                ++number;
                auto parsed = engine::automation::ParseScenario(line);
                if (!parsed) {
                    std::string why = parsed.ErrorText().substr(parsed.ErrorText().find(':') + 2);
                    std::cerr << "line " << number << ": " << why << "\n";
                    if (atTerminal) continue;
                    typed.Post([runner] { runner->Abort(2); });
                    return;
                }
                std::vector<engine::automation::ScenarioStep> more = std::move(parsed).Value();
                for (auto& step : more) step.line = number;
                typed.Post([runner, more = std::move(more)]() mutable {
                    runner->Append(std::move(more));
                });
            }
            typed.Post([runner] { runner->EndInput(); });
        }).detach();
    }

    // A person at a desk drives the simulated headset through the window, which shows the head
    // camera's view each frame.
    std::unique_ptr<engine::gpu::DesktopWindow> window;
    engine::xr::DesktopHeadsetControls desk;
    if (options->window) {
        auto opened = engine::gpu::DesktopWindow::Open(1280, 720, "ORVEL3D");
        if (!opened) {
            engine::log::Error("The window cannot open: " + opened.ErrorText());
            return 2;
        }
        window = std::move(opened).Value();
    }

    // A headset's system runs the frame thread ahead of other programs' threads, so that a frame
    // is not taken off its core halfway; here that takes the privilege to (docs/decisions.md).
    if (engine::MarkThisThreadAsFrameThread()) {
        engine::log::Info("The frame thread runs ahead of ordinary threads");
    } else {
        engine::log::Info("The frame thread runs as an ordinary thread: no privilege to run ahead");
    }
    const auto frameTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / options->frameRate));
    auto nextFrame = std::chrono::steady_clock::now();
    while (!stopRequested) {
        typed.Drain();
        if (window) {
            engine::xr::DesktopInput input = window->Poll(engine::xr::Camera::Main());
            if (input.closed) break;
            desk.Apply(input, runtime);
        }
        world.RunFrame();
        if (window) window->Present(engine::xr::Camera::Main());
        if (runner && runner->ExitCode()) return *runner->ExitCode();
        // A late frame waits for the next display slot, as a headset's runtime makes it: the
        // frames keep their beat, and the frame thread gives its core away after every frame.
        nextFrame += frameTime;
        const auto now = std::chrono::steady_clock::now();
        if (nextFrame < now) nextFrame += ((now - nextFrame) / frameTime + 1) * frameTime;
        std::this_thread::sleep_until(nextFrame);
    }
    engine::log::Info("Stopped");
    return 0;
}
