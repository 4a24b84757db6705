// A headset in a desktop window on a private X server (Xvfb), signed in to the local platform:
// the hub is opened and one of its cards is clicked through the window, with the synthetic mouse
// of xdotool, and the card's details page opens.

#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include <fcntl.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using test_support::FirstWithComponents;
using test_support::VectorOf;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// Xvfb on a display it picks itself; the test's processes reach it through DISPLAY.
class XServer {
public:
    XServer() {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(pipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        // The server writes its display number once it accepts clients.
        char number[16] = {};
        std::size_t length = 0;
        while (length + 1 < sizeof number) {
            const ssize_t got = ::read(pipe[0], number + length, 1);
            if (got <= 0 || number[length] == '\n') break;
            ++length;
        }
        ::close(pipe[0]);
        if (length > 0) display = ":" + std::string(number, length);
    }
    ~XServer() {
        if (child > 0) {
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t child = -1;
};

// Where a world point shows in the window, seen from the dumped head camera through the
// simulated display's eyes (100 degrees up and down, the window's shape across).
glm::ivec2 WindowPixel(const nlohmann::json& dump, const glm::vec3& point) {
    const nlohmann::json* camera = FirstWithComponents(dump["objects"], "MainCamera");
    if (!camera) return {-1, -1};
    glm::quat turn(1, 0, 0, 0);
    if (camera->contains("rotation")) {
        const auto& q = (*camera)["rotation"];
        turn =
            glm::quat(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
    }
    const glm::vec3 local = glm::inverse(turn) * (point - VectorOf((*camera)["position"]));
    const float up = std::tan(glm::radians(50.0f));
    const float across = up * float(WIDTH) / float(HEIGHT);
    return {int((local.x / (local.z * across) + 1.0f) * 0.5f * WIDTH),
            int((1.0f - local.y / (local.z * up)) * 0.5f * HEIGHT)};
}

bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

TEST(DesktopWindowTest, AHubCardClickedThroughTheWindowOpensItsDetails) {
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", server.display.c_str(), 1);
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    test_support::PlatformSim& simulator = *started.simulator;
    const std::filesystem::path folder =
        std::filesystem::path(simulator.settingsPath()).parent_path();
    const std::string hubDump = (folder / "hub.json").string();
    const std::string scenario = test_support::TypedSignInSteps("acme.test") +
                                 "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
                                 "wait-object HubScroll/Viewport/Content/Card_2 30\n"
                                 "wait-gone Browser/LoadingOverlay 30\n"
                                 "frames 5\n"
                                 "dump " +
                                 hubDump +
                                 "\n"
                                 "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 60\n"
                                 "quit\n";
    test_support::HeadsetProcess headset(simulator.settingsPath(), folder.string(), "window",
                                         scenario, {}, test_support::HeadsetProcess::Mode::Window);
    auto approve = test_support::DeviceCodeApprover::EveryCodeFor(simulator, "ada");
    enum class Stage { Waiting, Moved, Clicked } stage = Stage::Waiting;
    std::string pointerAt;
    int exitCode = headset.Wait(
        [&] {
            approve();
            if (stage == Stage::Clicked || !std::filesystem::exists(hubDump)) return;
            if (stage == Stage::Waiting) {
                const auto dump = nlohmann::json::parse(test_support::ReadFile(hubDump));
                const nlohmann::json* card = FirstWithComponents(dump["objects"], "Card_2");
                if (!card) return;
                // Just inside the card's top-left corner, its pivot.
                const glm::ivec2 pixel = WindowPixel(
                    dump, VectorOf((*card)["position"]) + glm::vec3(0.08f, -0.08f, 0.0f));
                pointerAt = std::to_string(pixel.x) + " " + std::to_string(pixel.y);
                // The pointer moves first, so that the ray hovers the card before the click.
                if (RunCommand("timeout 20 xdotool search --sync --name ORVEL3D "
                               "mousemove --window %1 " +
                               pointerAt + " >/dev/null 2>&1"))
                    stage = Stage::Moved;
            } else if (RunCommand("timeout 20 xdotool click 1 >/dev/null 2>&1")) {
                stage = Stage::Clicked;
            }
        },
        std::chrono::seconds(120));
    ASSERT_EQ(exitCode, 0) << "pointer at " << pointerAt << "\n"
                           << headset.Output() << headset.Log();
    EXPECT_EQ(stage, Stage::Clicked);
}

}  // namespace
