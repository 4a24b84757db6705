/*
 * Runs the app binary as a child process and reads back what it wrote. The constructor writes the
 * scenario file and forks; the child points its standard output and error at files and then
 * replaces itself with the app. Wait polls until the child ends and stores its exit code, which
 * later Wait calls and the destructor consult so that a reaped pid is not waited for or killed
 * again.
 */
#include "tests/support/HeadsetProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace test_support {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

HeadsetProcess::HeadsetProcess(const std::string& settingsPath, const std::string& folder,
                               const std::string& name, const std::string& scenario,
                               const std::map<std::string, std::string>& extras, Mode mode,
                               Keyring keyring)
    : outputPath(folder + "/" + name + ".out"), logPath(folder + "/" + name + ".log") {
    std::string scenarioPath = folder + "/" + name + ".scenario";
    // The temporary stream closes at the end of this statement, so the scenario file is written
    // out before the child starts.
    std::ofstream(scenarioPath) << scenario;
    std::vector<std::string> environment = {"ORVEL_SETTINGS=" + settingsPath};
    for (const auto& [key, value] : extras)
        environment.push_back("ORVEL_EXTRA_" + key + "=" + value);
    child = ::fork();
    if (child == 0) {
        int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(log, 2);
        ::unsetenv("ORVEL_LOG_QUIET");
        ::unsetenv("ORVEL_EXTRA_handoffCode");
        // Without a session bus the headset finds no secret service and keeps its credentials
        // in memory.
        if (keyring == Keyring::Memory) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // putenv keeps the pointer instead of copying the text, so the strings must stay alive
        // until execl; environment does, being still in scope.
        for (auto& entry : environment) ::putenv(entry.data());
        ::execl(ORVEL_APP_PATH, ORVEL_APP_PATH, mode == Mode::Window ? "--window" : "--headless",
                "--frame-rate", "120", "--scenario", scenarioPath.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

HeadsetProcess::~HeadsetProcess() {
    if (child > 0 && !exitCode) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

int HeadsetProcess::Wait(const std::function<void()>& whileRunning, std::chrono::seconds timeout) {
    if (exitCode) return *exitCode;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            // A child ended by a signal has no exit status and is stored as -1, the same value a
            // timeout returns.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return *exitCode;
        }
        if (whileRunning) whileRunning();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A timeout leaves exitCode empty, so Wait may be called again and the destructor still kills
    // the child.
    return -1;
}

std::string HeadsetProcess::Log() const {
    return ReadFile(logPath);
}
std::string HeadsetProcess::Output() const {
    return ReadFile(outputPath);
}

std::size_t Occurrences(const std::string& text, const std::string& fragment) {
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = text.find(fragment); at != std::string::npos;
         at = text.find(fragment, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace test_support
