// Pictures of a headset process, signed in to the local platform over https and in its room on a
// real nats-server: the platform's model of three materials, opened by the room in the ZidoVozo
// mode, is absent from the head camera's picture until the mode is switched on, and then shows
// red, green and blue where the crate projects, and none of them elsewhere.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/ModelSteps.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"
#include "tests/support/SpawnRecordOnce.h"

#include "engine/av/Texture.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::FirstWithComponents;
using test_support::VectorOf;

using RenderedViewTest = test_support::RoomPlatformTest;

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;
constexpr const char* MODEL = "Turbine Assembly 47";
constexpr const char* SWITCH = "VistriumMenu/Canvas_ZidoVozo/ZidoVozoToggle";

// The rectangle of the picture (in pixels) that the crate's world bounds cover, seen from the
// dumped head camera with the simulated display's view: 100 degrees up and down, the picture's
// shape across.
struct Rectangle {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    bool Holds(int x, int y, float margin = 0.0f) const {
        return x >= left - margin && x <= right + margin && y >= top - margin &&
               y <= bottom + margin;
    }
};
Rectangle CrateOnScreen(const nlohmann::json& dump) {
    const nlohmann::json* camera = FirstWithComponents(dump["objects"], "MainCamera");
    const nlohmann::json* crate = FirstWithComponents(dump["objects"], "Crate");
    EXPECT_TRUE(camera && crate);
    Rectangle rectangle;
    if (!camera || !crate) return rectangle;
    const glm::vec3 eye = VectorOf((*camera)["position"]);
    glm::quat turn(1, 0, 0, 0);
    if (camera->contains("rotation")) {
        const auto& q = (*camera)["rotation"];
        turn =
            glm::quat(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
    }
    glm::vec3 center, size;
    for (const auto& component : (*crate)["components"]) {
        if (component["type"] == "MeshRenderer") {
            center = VectorOf(component["boundsCenter"]);
            size = VectorOf(component["boundsSize"]);
        }
    }
    const float up = std::tan(glm::radians(50.0f));
    const float across = up * float(WIDTH) / float(HEIGHT);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 offset((corner & 1 ? 0.5f : -0.5f), (corner & 2 ? 0.5f : -0.5f),
                               (corner & 4 ? 0.5f : -0.5f));
        const glm::vec3 local = glm::inverse(turn) * (center + offset * size - eye);
        const float x = (local.x / (local.z * across) + 1.0f) * 0.5f * WIDTH;
        const float y = (1.0f - local.y / (local.z * up)) * 0.5f * HEIGHT;
        rectangle.left = std::min(rectangle.left, x);
        rectangle.right = std::max(rectangle.right, x);
        rectangle.top = std::min(rectangle.top, y);
        rectangle.bottom = std::max(rectangle.bottom, y);
    }
    return rectangle;
}

// Pixels of a strong red, green or blue: that channel well above the other two.
struct Inks {
    int red = 0, green = 0, blue = 0;
    int Total() const { return red + green + blue; }
};
Inks InksOf(const engine::av::Texture& picture, const std::function<bool(int, int)>& where) {
    Inks inks;
    const auto& pixels = picture.Pixels();
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (!where(x, y)) continue;
            const std::size_t at = (std::size_t(y) * picture.Width() + std::size_t(x)) * 4;
            const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
            if (r > g + 60 && r > b + 60) ++inks.red;
            if (g > r + 60 && g > b + 60) ++inks.green;
            if (b > r + 60 && b > g + 60) ++inks.blue;
        }
    }
    return inks;
}

std::shared_ptr<engine::av::Texture> ReadPicture(const std::filesystem::path& file) {
    const std::string bytes = test_support::ReadFile(file.string());
    auto picture = engine::av::Texture::Decode(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(picture) << file;
    if (picture) {
        EXPECT_EQ(picture->Width(), WIDTH);
        EXPECT_EQ(picture->Height(), HEIGHT);
    }
    return picture;
}

TEST_F(RenderedViewTest, AModelOfTheZidoVozoModeShowsItsColoursOnlyInTheMode) {
    test_support::PlatformSim& simulator = *platform;
    const std::string settings = simulator.SettingsWith(
        "rendered", {{"dataFolder", (folder / "rendered-data").string()},
                     {"assets", {{"ZidoVozo Permission", {{"hasPermission", true}}}}}});
    ASSERT_FALSE(settings.empty());

    // The test's own client in the room opens the model in the mode.
    engine::realtime::testing::Headset client(ClientSettings(), NatsConnections());
    // The record as a manager writes it, members in their order.
    test_support::SpawnRecordOnce spawn(
        client, R"({"threeDAssetID":"PF-1047","assetName":"Turbine Assembly 47",)"
                R"("directURL":"","inZidoVozo":true,"timestamp":1})");
    client.client->Connect("acme.test");

    // The head stands to the right of the slot, looking down at it from the front right, so
    // that the crate's front (red), top (green) and side (blue) all face it.
    auto shoot = [&](const char* name) {
        return "screenshot " + (folder / (std::string(name) + ".png")).string() + " " +
               std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\ndump " +
               (folder / (std::string(name) + ".json")).string() + "\n";
    };
    const std::string scenario =
        test_support::TypedSignInSteps("acme.test") +
        "wait-count Avatar 2 30\n"
        "wait-object \"" +
        std::string(MODEL) + "\" 60\n" + std::string(test_support::MODELS_REVEALED) +
        "xr-pose head 0.7 1.45 0.05 -40 30\n"
        "frames 2\n" +
        shoot("off") + "click " + SWITCH + "\nframes 2\n" + shoot("on") + "quit\n";
    test_support::HeadsetProcess headset(settings, folder, "rendered", scenario);
    auto approve = test_support::DeviceCodeApprover::EveryCodeFor(simulator, "ada");
    int exitCode = headset.Wait(
        [&] {
            spawn.Step(2);
            approve();
        },
        std::chrono::seconds(180));
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();

    if (const char* keep = std::getenv("ORVEL_KEEP_PICTURES")) {
        for (const char* name : {"off.png", "on.png", "off.json", "on.json"})
            std::filesystem::copy_file(folder / name, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    auto off = ReadPicture(folder / "off.png");
    auto on = ReadPicture(folder / "on.png");
    ASSERT_TRUE(off && on);
    const nlohmann::json dump =
        nlohmann::json::parse(test_support::ReadFile((folder / "on.json").string()));
    const Rectangle crate = CrateOnScreen(dump);
    ASSERT_GT(crate.right - crate.left, 8.0f) << "the crate is in view";
    ASSERT_GT(crate.bottom - crate.top, 8.0f);

    auto anywhere = [](int, int) { return true; };
    EXPECT_EQ(InksOf(*off, anywhere).Total(), 0) << "nothing of the model outside the mode";

    const Inks inside = InksOf(*on, [&](int x, int y) { return crate.Holds(x, y); });
    EXPECT_GT(inside.red, 10);
    EXPECT_GT(inside.green, 10);
    EXPECT_GT(inside.blue, 10);
    const Inks outside = InksOf(*on, [&](int x, int y) { return !crate.Holds(x, y, 2.0f); });
    EXPECT_EQ(outside.Total(), 0);
}

}  // namespace
