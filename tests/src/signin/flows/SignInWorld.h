#pragma once

#include "src/signin/authentication/ORVELSyncDevice.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/MemoryCredentialStore.h"
#include "engine/platform/Preferences.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine::ui {
class Button;
class InputField;
class Text;
}  // namespace engine::ui

namespace signin_test {

// The sign-in scene in a world on a manual clock, with stores of its own (a preferences file in
// a private folder and a memory credential store), so tests neither touch the user's stores
// nor share the desktop keyring. With a settings file (the local platform's), requests go out
// for real and frames step game time while the test waits for their answers.
class SignInWorld {
public:
    explicit SignInWorld(const std::string& settingsFile = {});
    ~SignInWorld();

    // Builds the sign-in scene; stores may be filled before, as an earlier run left them.
    ORVELSyncDevice& Build();

    // One frame of `seconds` game time (the manual clock moves with it).
    void Frame(double seconds = 0.02);
    // Frames of `step` game time until `done` holds; false after `timeout` of real time.
    bool RunUntil(const std::function<bool()>& done, double step = 0.02,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));

    engine::SceneObject& Object(const std::string& path);
    bool Active(const std::string& path);
    engine::ui::Button& ButtonAt(const std::string& path);
    engine::ui::InputField& FieldAt(const std::string& path);
    std::string TextAt(const std::string& path);
    void Click(const std::string& path);
    // Ends the countdown of the shown code, so a test sets the seconds left itself.
    void StopCountdown();

    engine::ManualClock clock;
    engine::LogCapture log;
    std::unique_ptr<engine::World> world;
    std::filesystem::path folder;
    std::unique_ptr<engine::platform::Preferences> preferences;
    engine::platform::MemoryCredentialStore credentials;
    ORVELSyncDevice* sync = nullptr;
};

}  // namespace signin_test
