// orvel3d: the headset app. On this machine a headset is a process; --headless runs the frame
// loop without a window, driven by an optional scenario.

#include "src/app/AppScenes.h"
#include "src/app/AppSettings.h"

#include "engine/automation/Scenario.h"
#include "engine/automation/ScenarioRunner.h"
#include "engine/core/ActionQueue.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::atomic<bool> stopRequested = false;

void RequestStop(int) {
    stopRequested = true;
}

void PrintUsage() {
    std::cerr << "usage: orvel3d [--headless] [--scenario FILE|-] [--frame-rate N]\n\n"
                 "Settings come from $ORVEL_SETTINGS (docs/settings.md).\n"
                 "A scenario drives the headset, one command a line:\n"
              << engine::automation::ScenarioHelp();
}

struct Options {
    bool headless = false;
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
        if (argument == "--headless") {
            options.headless = true;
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
    auto options = ReadOptions(argc, argv);
    if (!options) {
        PrintUsage();
        return 2;
    }
    if (!options->headless) {
        engine::log::Warning("This build has no desktop window yet; running headless");
    }

    auto settings = engine::platform::Settings::Load();
    if (!settings) {
        engine::log::Error("The settings cannot be read: " + settings.ErrorText());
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
        if (!parsed.error.empty()) {
            engine::log::Error("The scenario is not valid: " + parsed.error);
            return 2;
        }
        steps = std::move(parsed.steps);
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    engine::RealClock clock;
    engine::World world(clock);
    RegisterAppScenes(world);

    engine::automation::ScenarioRunner* runner = nullptr;
    if (!options->scenarioPath.empty()) {
        engine::SceneObject& automation = world.CreateObject("Automation");
        world.KeepAcrossLoads(automation);
        runner = &automation.AddComponent<engine::automation::ScenarioRunner>();
    }
    world.LoadScene(SIGN_IN_SCENE);
    using InputOpen = engine::automation::ScenarioRunner::InputOpen;
    if (runner)
        runner->Run(std::move(steps), std::cout, interactive ? InputOpen::Yes : InputOpen::No);

    // Standard input is read line by line as it comes, so a person can type commands while the
    // headset runs; each line joins the run on the main thread.
    static engine::ActionQueue typed;
    if (interactive) {
        std::thread([runner] {
            std::string line;
            int number = 0;
            while (std::getline(std::cin, line)) {
                ++number;
                auto parsed = engine::automation::ParseScenario(line);
                if (!parsed.error.empty()) {
                    std::cerr << "line " << number << ": "
                              << parsed.error.substr(parsed.error.find(':') + 2) << "\n";
                    continue;
                }
                for (auto& step : parsed.steps) step.line = number;
                typed.Post([runner, steps = std::move(parsed.steps)]() mutable {
                    runner->Append(std::move(steps));
                });
            }
            typed.Post([runner] { runner->EndInput(); });
        }).detach();
    }

    auto frameTime = std::chrono::duration<double>(1.0 / options->frameRate);
    auto nextFrame = std::chrono::steady_clock::now();
    while (!stopRequested) {
        typed.Drain();
        world.RunFrame();
        if (runner && runner->ExitCode()) return *runner->ExitCode();
        nextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
        auto now = std::chrono::steady_clock::now();
        if (nextFrame < now) nextFrame = now;
        std::this_thread::sleep_until(nextFrame);
    }
    engine::log::Info("Stopped");
    return 0;
}
