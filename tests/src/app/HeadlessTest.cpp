#include "tests/support/PlatformSim.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

struct HeadsetRun {
    int exitCode = -1;
    std::string output;
};

// Runs the headless app on a scenario against the simulator and collects its standard output.
HeadsetRun RunHeadset(const test_support::PlatformSim& simulator, const std::string& scenario) {
    std::string folder = std::filesystem::path(simulator.settingsPath()).parent_path();
    std::string scenarioPath = folder + "/scenario.txt";
    std::ofstream(scenarioPath) << scenario;
    std::string command = "ORVEL_LOG_QUIET=1 ORVEL_SETTINGS='" + simulator.settingsPath() + "' '" +
                          ORVEL_APP_PATH + "' --headless --frame-rate 240 --scenario '" +
                          scenarioPath + "'";
    HeadsetRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    while (std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), read);
    }
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

enum class Input { Terminal, Pipe };

// Runs the headless app reading its commands from standard input, a terminal (a pty without
// echo, as a person's) or a pipe, writes `typed` to it at once and collects everything it prints
// until it ends. A run that has not ended within a minute is killed and reads as exit code -1.
HeadsetRun RunTyped(const test_support::PlatformSim& simulator, Input input,
                    const std::string& typed) {
    HeadsetRun run;
    int toHeadset = -1;
    int fromHeadset = -1;
    pid_t child = -1;
    std::string settings = "ORVEL_SETTINGS=" + simulator.settingsPath();
    auto exec = [&settings] {
        ::putenv(settings.data());
        ::unsetenv("ORVEL_LOG_QUIET");
        ::execl(ORVEL_APP_PATH, ORVEL_APP_PATH, "--headless", "--frame-rate", "240", "--scenario",
                "-", static_cast<char*>(nullptr));
        ::_exit(127);
    };
    if (input == Input::Terminal) {
        termios mode{};
        ::cfmakeraw(&mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        mode.c_lflag |= ICANON;
        mode.c_iflag |= ICRNL;
        mode.c_oflag |= OPOST | ONLCR;
        int terminal = -1;
        child = ::forkpty(&terminal, nullptr, &mode, nullptr);
        if (child == 0) exec();
        toHeadset = fromHeadset = terminal;
    } else {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return run;
        child = ::fork();
        if (child == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            exec();
        }
        ::close(in[0]);
        ::close(out[1]);
        toHeadset = in[1];
        fromHeadset = out[0];
    }
    if (child < 0) return run;
    EXPECT_EQ(::write(toHeadset, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::array<char, 4096> buffer;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{fromHeadset, POLLIN, 0};
        if (::poll(&descriptor, 1, 100) <= 0) continue;
        ssize_t read = ::read(fromHeadset, buffer.data(), buffer.size());
        // A pty reads as an error once the child has ended, a pipe as its end.
        if (read <= 0) break;
        run.output.append(buffer.data(), static_cast<std::size_t>(read));
    }
    // The output ends a moment before the process does.
    int status = -1;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            status = -1;
            break;
        }
        ::poll(nullptr, 0, 20);
    }
    ::close(fromHeadset);
    if (toHeadset != fromHeadset) ::close(toHeadset);
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(HeadlessAppTest, RunsTheSignInSceneAndDumpsIt) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    HeadsetRun run = RunHeadset(*started.simulator,
                                "wait-scene Scene_SignIn 10\n"
                                "frames 3\n"
                                "dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto dump = nlohmann::json::parse(run.output);
    EXPECT_EQ(dump["scene"]["buildIndex"], 0);
    bool hasSignIn = false;
    for (const auto& object : dump["objects"]) hasSignIn |= object["name"] == "SignIn";
    EXPECT_TRUE(hasSignIn);
}

// Settings that name a device for a file, or hold a client secret of the wrong kind, stop the
// start with an error that names the field and never the value.
TEST(HeadlessAppTest, UnusableSettingsStopTheStartWithTheirField) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    std::ifstream written(started.simulator->settingsPath());
    const nlohmann::json good = nlohmann::json::parse(written);
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        const char* error;
    };
    const Case cases[] = {
        {"a CA file that is a device",
         [](auto& settings) { settings["http"]["caFile"] = "/dev/zero"; },
         "\"http.caFile\" cannot be used: /dev/zero is not a regular file"},
        {"a client secret that is a number",
         [](auto& settings) {
             settings["assets"]["ORVEL Configuration"]["sandboxClientSecret"] = 4242424242;
         },
         "\"assets.ORVEL Configuration.sandboxClientSecret\" must be a string"},
        {"a client id that is a list",
         [](auto& settings) {
             settings["assets"]["ORVEL Configuration"]["productionClientID"] = {"a"};
         },
         "\"assets.ORVEL Configuration.productionClientID\" must be a string"},
    };
    const std::string path =
        std::filesystem::path(started.simulator->settingsPath()).parent_path() / "edited.json";
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        nlohmann::json settings = good;
        entry.edit(settings);
        std::ofstream(path) << settings.dump();
        // The error is the log's: it goes to standard error even where tests quiet the log.
        const std::string command = "env -u ORVEL_LOG_QUIET ORVEL_SETTINGS='" + path + "' '" +
                                    ORVEL_APP_PATH + "' --headless --scenario /dev/null 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> buffer;
        while (std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), read);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
        EXPECT_NE(output.find(entry.error), std::string::npos) << output;
        EXPECT_EQ(output.find("4242424242"), std::string::npos) << output;
    }
}

TEST(HeadlessAppTest, AFailingStepEndsTheRunWithCodeOne) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    EXPECT_EQ(RunHeadset(*started.simulator, "wait-object Nowhere 0.2\n").exitCode, 1);
    EXPECT_EQ(RunHeadset(*started.simulator, "no-such-command\n").exitCode, 2);
}

// A person at a terminal mistypes a key's path: the headset says why and what is near, and the
// next command still runs. The same lines from a pipe are a scenario and stop at the mistake.
TEST(HeadlessAppTest, AtATerminalAFailedStepIsExplainedAndTheSessionGoesOn) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    const std::string typed =
        "wait-scene Scene_SignIn 20\n"
        "click SignIn/Canvas_Sync/Keyboard/Keys/Dott\n"
        "echo \"still here\"\n"
        "quit\n";

    HeadsetRun terminal =
        RunTyped(*started.simulator, Input::Terminal, "no-such-command\n" + typed);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.output;
    EXPECT_NE(terminal.output.find("no active object at \"SignIn/Canvas_Sync/Keyboard/Keys/Dott\""),
              std::string::npos)
        << terminal.output;
    EXPECT_NE(terminal.output.find("nearest: SignIn/Canvas_Sync/Keyboard/Keys/Dot\r\n"),
              std::string::npos)
        << terminal.output;
    EXPECT_EQ(terminal.output.find("nearest: SignIn/Canvas_Sync/Keyboard/Keys/D\r\n"),
              std::string::npos)
        << "a name three edits away is no near miss";
    EXPECT_NE(terminal.output.find("unknown command \"no-such-command\""), std::string::npos);
    EXPECT_NE(terminal.output.find("still here"), std::string::npos) << terminal.output;
    EXPECT_EQ(terminal.output.find("Scenario failed"), std::string::npos)
        << "one plain line says what went wrong, nothing reads as the end: " << terminal.output;

    HeadsetRun piped = RunTyped(*started.simulator, Input::Pipe, typed);
    EXPECT_EQ(piped.exitCode, 1) << piped.output;
    EXPECT_EQ(piped.output.find("still here"), std::string::npos) << piped.output;
}

}  // namespace
