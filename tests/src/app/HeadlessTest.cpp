#include "tests/support/PlatformSim.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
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

TEST(HeadlessAppTest, AFailingStepEndsTheRunWithCodeOne) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    EXPECT_EQ(RunHeadset(*started.simulator, "wait-object Nowhere 0.2\n").exitCode, 1);
    EXPECT_EQ(RunHeadset(*started.simulator, "no-such-command\n").exitCode, 2);
}

}  // namespace
