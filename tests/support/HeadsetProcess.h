#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace test_support {

// One orvel3d process running a scenario headless, with its standard output and log in files
// beside the scenario. The destructor kills a process that is still running.
class HeadsetProcess {
public:
    // Headless, or in a desktop window on the display that DISPLAY names.
    enum class Mode { Headless, Window };
    // Where the headset keeps its refresh token: in memory, or in the test session's keyring.
    // Every headset that signs in writes the same credential there, so only the tests that hold
    // the keyring's lock (the sign-in restarts) may share it; the others would overwrite the
    // token a restart is about to use.
    enum class Keyring { Memory, Session };

    // Starts orvel3d on `scenario` with the settings file `settingsPath`; `extras` become its
    // launch extras (ORVEL_EXTRA_<name>). Files go to `folder`, named after `name`.
    HeadsetProcess(const std::string& settingsPath, const std::string& folder,
                   const std::string& name, const std::string& scenario,
                   const std::map<std::string, std::string>& extras = {},
                   Mode mode = Mode::Headless, Keyring keyring = Keyring::Memory);
    ~HeadsetProcess();
    HeadsetProcess(const HeadsetProcess&) = delete;
    HeadsetProcess& operator=(const HeadsetProcess&) = delete;

    // Waits for the process to end, calling `whileRunning` every 50 ms meanwhile; its exit code,
    // or -1 when `timeout` passed first.
    int Wait(const std::function<void()>& whileRunning = {},
             std::chrono::seconds timeout = std::chrono::seconds(60));

    std::string Log() const;
    std::string Output() const;
    pid_t Pid() const { return child; }

    std::string outputPath;
    std::string logPath;

private:
    pid_t child = -1;
    std::optional<int> exitCode;
};

std::string ReadFile(const std::string& path);

// How many times `fragment` occurs in `text` (a log's lines of one kind).
std::size_t Occurrences(const std::string& text, const std::string& fragment);

}  // namespace test_support
