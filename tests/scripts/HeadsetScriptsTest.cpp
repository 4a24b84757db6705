// The README's commands for two users: scripts/run-headset starts the local platform, the room
// server and a headset; scripts/add-headset joins a second headset to them, with its own data
// folder and keyring. Both sign in to acme.test and meet in its room.

#include "tests/support/HeadsetProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

namespace {

// Both meet, then stay until the test has seen both meet (the file `release` exists), so neither
// leaves before the other has seen it.
std::string Meet(const std::filesystem::path& release) {
    return R"(type SignIn/Canvas_Sync/URLInputField acme.test
click SignIn/Canvas_Sync/Keyboard/Enter
wait-interactable SignIn/Canvas_Welcome/ContinueButton 120
click SignIn/Canvas_Welcome/ContinueButton
wait-scene Scene_Vistrium 30
wait-count Avatar 2 120
echo "two avatars"
wait-file )" +
           release.string() + " 120\nquit\n";
}

// One of the repository's scripts as a child process, its output in a file.
class ScriptProcess {
public:
    ScriptProcess(const std::string& script, const std::string& argument,
                  const std::string& outputPath)
        : outputPath(outputPath) {
        child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::string path = std::string(ORVEL_SOURCE_DIR) + "/scripts/" + script;
            ::execl(path.c_str(), path.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ScriptProcess() {
        if (child > 0 && !exitCode) {
            // The script's group: its platform, room server and headset end with it.
            ::kill(-child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        }
    }
    std::optional<int> Poll() {
        int status = 0;
        if (!exitCode && ::waitpid(child, &status, WNOHANG) == child)
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode;
    }
    std::string Output() const { return test_support::ReadFile(outputPath); }

private:
    pid_t child = -1;
    std::string outputPath;
    std::optional<int> exitCode;
};

TEST(HeadsetScriptsTest, ASecondHeadsetAddedByTheScriptMeetsTheFirstInOneRoom) {
    // The scripts build the default preset; another build has its own binaries to test.
    if (std::filesystem::path(ORVEL_BINARY_DIR) !=
        std::filesystem::path(ORVEL_SOURCE_DIR) / "build" / "default") {
        GTEST_SKIP() << "the scripts run the default preset's build";
    }
    char made[] = "/tmp/orvel-scripts-test.XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    std::filesystem::path folder = made;
    std::ofstream(folder / "meet.scenario") << Meet(folder / "both-met");
    // A session of the scripts' own, with its own room server, not the test run's.
    ::setenv("ORVEL_SESSION_POINTER", (folder / "session").c_str(), 1);
    ::unsetenv("ORVEL_NATS_PID");
    ::unsetenv("ORVEL_LOG_QUIET");

    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    ScriptProcess first("run-headset", folder / "meet.scenario", folder / "first.out");
    std::string session;
    while (session.empty() && std::chrono::steady_clock::now() < deadline && !first.Poll()) {
        std::ifstream(folder / "session") >> session;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(session.empty()) << first.Output();
    ScriptProcess second("add-headset", folder / "meet.scenario", folder / "second.out");

    // A person reads each code off the first terminal, where run-headset prints the codes shown,
    // and approves it: the first for ada, the next for ben.
    auto ready = nlohmann::json::parse(test_support::ReadFile(session + "/platform.json"));
    httplib::Client admin("127.0.0.1", ready.at("adminPort").get<int>());
    const std::regex printed("A headset shows the code ([A-Z0-9-]+) for acme.test");
    std::vector<std::string> approved;
    while (std::chrono::steady_clock::now() < deadline && !(first.Poll() && second.Poll())) {
        if (first.Output().find("two avatars") != std::string::npos &&
            second.Output().find("two avatars") != std::string::npos) {
            std::ofstream(folder / "both-met") << "met\n";
        }
        std::string output = first.Output();
        for (std::sregex_iterator code(output.begin(), output.end(), printed), end; code != end;
             ++code) {
            std::string userCode = (*code)[1];
            if (std::find(approved.begin(), approved.end(), userCode) != approved.end()) continue;
            nlohmann::json approval = {{"userCode", userCode},
                                       {"user", approved.empty() ? "ada" : "ben"}};
            auto answer = admin.Post("/device-codes/approve", approval.dump(), "application/json");
            if (answer && answer->status == 200) approved.push_back(userCode);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(first.Poll(), 0) << first.Output();
    ASSERT_EQ(second.Poll(), 0) << second.Output();
    EXPECT_EQ(approved.size(), 2u);
    EXPECT_NE(first.Output().find("two avatars"), std::string::npos);
    EXPECT_NE(second.Output().find("two avatars"), std::string::npos);
    // The first terminal names a user of its own for each code; the second prints none, and the
    // browser lines keep to the platform's names.
    EXPECT_NE(first.Output().find("approve it as \"ada\""), std::string::npos) << first.Output();
    EXPECT_NE(first.Output().find("approve it as \"ben\""), std::string::npos) << first.Output();
    EXPECT_EQ(second.Output().find("A headset shows the code"), std::string::npos)
        << second.Output();
    EXPECT_NE(first.Output().find("MAP * ~NOTFOUND"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
