/*
 * Runs the sign-in scene for tests. The constructor makes settings current for the process,
 * creates a private folder for the preferences and registers three scenes in a world on a manual
 * clock; Build then loads the sign-in scene and sets `sync`, which StopCountdown needs. Game time
 * moves through Frame, and RunUntil repeats it while real time passes. The lookups by path and
 * Click go through Object, which throws when nothing has that path.
 */
#include "tests/src/signin/flows/SignInWorld.h"

#include "src/signin/SignInScene.h"

#include "engine/core/SceneObject.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace signin_test {

SignInWorld::SignInWorld(const std::string& settingsFile) {
    engine::platform::Settings settings;
    // With an empty path the default settings still become current below, so those of an earlier
    // world do not carry over.
    if (!settingsFile.empty()) {
        auto loaded = engine::platform::Settings::LoadFile(settingsFile);
        if (!loaded) {
            // Records a failure without leaving the constructor, where a fatal assertion could not
            // return; the world is then built on default settings.
            ADD_FAILURE() << "The settings did not load: " << loaded.ErrorText();
        } else {
            settings = std::move(loaded).Value();
            EXPECT_TRUE(engine::net::HttpClient::Shared().Configure(settings.Http()));
        }
    }
    engine::platform::Settings::SetCurrent(std::move(settings));
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/signin-test-XXXXXX";
    folder = ::mkdtemp(pattern);
    preferences = std::make_unique<engine::platform::Preferences>(folder / "preferences.json");
    world = std::make_unique<engine::World>(clock);
    world->RegisterScene(0, "Scene_SignIn", BuildSignInScene);
    world->RegisterScene(1, "Scene_One", [](engine::World& target) { target.CreateObject("One"); });
    world->RegisterScene(2, "Scene_Vistrium",
                         [](engine::World& target) { target.CreateObject("Vistrium"); });
}

SignInWorld::~SignInWorld() {
    // The scene holds raw pointers to `preferences` and `credentials`. Both are declared after
    // `world` and would be destroyed before it, so the world is ended by hand first.
    world.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::filesystem::remove_all(folder, ignored);
}

ORVELSyncDevice& SignInWorld::Build() {
    world->LoadScene(0);
    sync = world->FindFirst<ORVELSyncDevice>();
    sync->preferences = preferences.get();
    sync->credentials = &credentials;
    return *sync;
}

void SignInWorld::Frame(double seconds) {
    // The clock moves first, so code run by the step already reads the new time.
    clock.Advance(seconds);
    world->Step(seconds);
}

bool SignInWorld::RunUntil(const std::function<bool()>& done, double step,
                           std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The limit is real time whatever `step` is. Each pass sleeps at least 1 ms, so steps of
        // 0.02 run game time at most about twenty times faster than real time.
        if (std::chrono::steady_clock::now() > deadline) return false;
        Frame(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

engine::SceneObject& SignInWorld::Object(const std::string& path) {
    engine::SceneObject* found = nullptr;
    world->VisitObjects([&](engine::SceneObject& object) {
        // Where several objects share a path, the first one visited wins.
        if (!found && object.Path() == path) found = &object;
    });
    if (!found) throw std::runtime_error("no object at " + path);
    return *found;
}

bool SignInWorld::Active(const std::string& path) {
    return Object(path).ActiveInHierarchy();
}

engine::ui::Button& SignInWorld::ButtonAt(const std::string& path) {
    return *Object(path).GetComponent<engine::ui::Button>();
}

engine::ui::InputField& SignInWorld::FieldAt(const std::string& path) {
    return *Object(path).GetComponent<engine::ui::InputField>();
}

std::string SignInWorld::TextAt(const std::string& path) {
    return Object(path).GetComponent<engine::ui::Text>()->PlainText();
}

void SignInWorld::Click(const std::string& path) {
    EXPECT_TRUE(ButtonAt(path).Click()) << path;
}

}  // namespace signin_test

namespace signin_test {

void SignInWorld::StopCountdown() {
    sync->countdown.Stop();
}

}  // namespace signin_test
