// Pictures of headset processes, signed in to the local platform over https and in its room on a
// real nats-server, read back pixel by pixel against where the scene dump places things: the
// sign-in code inside its label; the platform's model of three materials, opened by the room in
// the ZidoVozo mode, absent from the head camera's picture until the mode is switched on, and
// then red, green and blue where the crate projects, and none of them elsewhere.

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

#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/av/Texture.h"
#include "engine/render/Material.h"
#include "engine/xr/SimulatedPassthroughRuntime.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

using test_support::FirstWithComponents;
using test_support::VectorOf;

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;
constexpr const char* MODEL = "Turbine Assembly 47";
constexpr const char* SWITCH = "VistriumMenu/Canvas_ZidoVozo/ZidoVozoToggle";
constexpr const char* ENVIRONMENT = "Environment/VistriumEnvironment";

// A rectangle of the picture, in pixels from its top left.
struct Rectangle {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    bool Holds(int x, int y, float margin = 0.0f) const {
        return x >= left - margin && x <= right + margin && y >= top - margin &&
               y <= bottom + margin;
    }
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

// Where world points show in a picture of `width` x `height` from the dumped head camera, with
// the simulated display's view: 100 degrees up and down, the picture's shape across.
class HeadView {
public:
    HeadView(const nlohmann::json& dump, int width, int height) : width(width), height(height) {
        const nlohmann::json* camera = FirstWithComponents(dump["objects"], "MainCamera");
        EXPECT_TRUE(camera);
        if (!camera) return;
        eye = VectorOf((*camera)["position"]);
        turn = RotationOf(*camera);
    }
    static glm::quat RotationOf(const nlohmann::json& object) {
        if (!object.contains("rotation")) return {1, 0, 0, 0};
        const auto& q = object["rotation"];
        return {q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>()};
    }
    // The rectangle round the points' places.
    Rectangle Around(const std::vector<glm::vec3>& points) const {
        const float up = std::tan(glm::radians(50.0f));
        const float across = up * float(width) / float(height);
        Rectangle rectangle;
        for (const glm::vec3& point : points) {
            const glm::vec3 local = glm::inverse(turn) * (point - eye);
            const float x = (local.x / (local.z * across) + 1.0f) * 0.5f * float(width);
            const float y = (1.0f - local.y / (local.z * up)) * 0.5f * float(height);
            rectangle.left = std::min(rectangle.left, x);
            rectangle.right = std::max(rectangle.right, x);
            rectangle.top = std::min(rectangle.top, y);
            rectangle.bottom = std::max(rectangle.bottom, y);
        }
        return rectangle;
    }

private:
    int width, height;
    glm::vec3 eye{0.0f};
    glm::quat turn{1, 0, 0, 0};
};

// The rectangle of the picture that a dumped object's mesh bounds cover.
Rectangle BoundsOnScreen(const nlohmann::json& dump, const HeadView& view,
                         const std::string& name) {
    const nlohmann::json* object = FirstWithComponents(dump["objects"], name);
    EXPECT_TRUE(object) << name;
    if (!object) return {};
    glm::vec3 center, size;
    for (const auto& component : (*object)["components"]) {
        if (component["type"] == "MeshRenderer") {
            center = VectorOf(component["boundsCenter"]);
            size = VectorOf(component["boundsSize"]);
        }
    }
    std::vector<glm::vec3> corners;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 offset((corner & 1 ? 0.5f : -0.5f), (corner & 2 ? 0.5f : -0.5f),
                               (corner & 4 ? 0.5f : -0.5f));
        corners.push_back(center + offset * size);
    }
    return view.Around(corners);
}

// The rectangle of the picture that a dumped UI object's rectangle covers, on a canvas whose
// units are `unit` metres; its pivot is its centre.
Rectangle RectOnScreen(const nlohmann::json* object, const HeadView& view, float unit) {
    EXPECT_TRUE(object);
    if (!object) return {};
    const glm::vec3 center = VectorOf((*object)["position"]);
    const glm::quat turn = HeadView::RotationOf(*object);
    const auto& rect = test_support::ComponentOf(object, "RectTransform");
    const glm::vec2 half(rect["size"][0].get<float>() * unit / 2.0f,
                         rect["size"][1].get<float>() * unit / 2.0f);
    std::vector<glm::vec3> corners;
    for (const glm::vec2 sign :
         {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        corners.push_back(center + turn * glm::vec3(sign * half, 0.0f));
    return view.Around(corners);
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

// How many pixels `where` holds whose colour passes `what`.
int CountPixels(const engine::av::Texture& picture, const std::function<bool(int, int)>& where,
                const std::function<bool(int, int, int)>& what) {
    int count = 0;
    const auto& pixels = picture.Pixels();
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (!where(x, y)) continue;
            const std::size_t at = (std::size_t(y) * picture.Width() + std::size_t(x)) * 4;
            if (what(pixels[at], pixels[at + 1], pixels[at + 2])) ++count;
        }
    }
    return count;
}

// Keeps a run's pictures and dumps where ORVEL_KEEP_PICTURES names a folder, to look at.
void KeepPictures(const std::filesystem::path& folder, std::initializer_list<const char*> names) {
    const char* keep = std::getenv("ORVEL_KEEP_PICTURES");
    if (!keep) return;
    for (const char* name : names)
        std::filesystem::copy_file(folder / name, std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// Keeps the pictures and dumps a test looked at: where ORVEL_KEEP_PICTURES names a folder, and,
// when the test fails, in a folder of its own under the test's working folder, which it names.
class RenderedViewTest : public test_support::RoomPlatformTest {
protected:
    void Keep(std::initializer_list<const char*> names) {
        kept.assign(names.begin(), names.end());
        KeepPictures(folder, names);
    }
    void TearDown() override {
        if (!HasFailure() || kept.empty()) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path into =
            std::filesystem::current_path() / "failed-pictures" /
            (std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(into, ignored);
        for (const std::string& name : kept)
            std::filesystem::copy_file(folder / name, into / name,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        std::cerr << "The pictures and dumps of the failed run are in " << into.string() << '\n';
        RecordProperty("pictures", into.string());
    }

private:
    std::vector<std::string> kept;
};

std::string Shoot(const std::filesystem::path& folder, const std::string& name, int width,
                  int height) {
    // The dump comes from the frame of the picture, so what it places is where the picture shows
    // it.
    return "screenshot " + (folder / (name + ".png")).string() + " " + std::to_string(width) + " " +
           std::to_string(height) + "\ndump " + (folder / (name + ".json")).string() + "\n";
}

nlohmann::json ReadDump(const std::filesystem::path& file) {
    return nlohmann::json::parse(test_support::ReadFile(file.string()));
}

std::shared_ptr<engine::av::Texture> ReadPicture(const std::filesystem::path& file,
                                                 int width = WIDTH, int height = HEIGHT) {
    const std::string bytes = test_support::ReadFile(file.string());
    auto picture = engine::av::Texture::Decode(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(picture) << file;
    if (picture) {
        EXPECT_EQ(picture->Width(), width);
        EXPECT_EQ(picture->Height(), height);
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
    auto shoot = [&](const char* name) { return Shoot(folder, name, WIDTH, HEIGHT); };
    const std::string scenario =
        test_support::TypedSignInSteps("acme.test") +
        "wait-count Avatar 2 30\n"
        "wait-object \"" +
        std::string(MODEL) + "\" 60\n" + std::string(test_support::MODELS_REVEALED) +
        "xr-pose head 0.7 1.45 0.05 -40 30\n"
        "frames 2\n" +
        shoot("off") + "click " + SWITCH + "\nframes 2\n" + shoot("on") + "quit\n";
    test_support::HeadsetProcess headset(settings, folder, "rendered", scenario);
    int exitCode = test_support::RunBesideSpawn(headset, spawn, simulator);
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();

    Keep({"off.png", "on.png", "off.json", "on.json"});
    auto off = ReadPicture(folder / "off.png");
    auto on = ReadPicture(folder / "on.png");
    ASSERT_TRUE(off && on);
    const nlohmann::json dump = ReadDump(folder / "on.json");
    const Rectangle crate = BoundsOnScreen(dump, HeadView(dump, WIDTH, HEIGHT), "Crate");
    ASSERT_GT(crate.Width(), 8.0f) << "the crate is in view";
    ASSERT_GT(crate.Height(), 8.0f);

    auto anywhere = [](int, int) { return true; };
    EXPECT_EQ(InksOf(*off, anywhere).Total(), 0) << "nothing of the model outside the mode";

    const Inks inside = InksOf(*on, [&](int x, int y) { return crate.Holds(x, y); });
    EXPECT_GT(inside.red, 10);
    EXPECT_GT(inside.green, 10);
    EXPECT_GT(inside.blue, 10);
    const Inks outside = InksOf(*on, [&](int x, int y) { return !crate.Holds(x, y, 2.0f); });
    EXPECT_EQ(outside.Total(), 0);
}

// Text on the sign-in panel: a light glyph on its dark face.
bool IsInk(int r, int g, int b) {
    return r > 170 && g > 170 && b > 170;
}

TEST_F(RenderedViewTest, TheSignInCodeIsDrawnInsideItsLabel) {
    constexpr int WIDE = 640, HIGH = 480;
    const std::string scenario =
        "wait-object SignIn/Canvas_Sync/URLInputField 20\n"
        "type SignIn/Canvas_Sync/URLInputField acme.test\n"
        "click SignIn/Canvas_Sync/Keyboard/Enter\n"
        "wait-object SignIn/Canvas_Sync/CodeText 30\n"
        // The view fades in on the game clock while the code comes on the wall's: on a busy
        // machine the code can be up before the view is light.
        "wait-state PlayerRig/XRRig/CameraOffset/MainCamera/Vignette ORVELVignette.fadedIn true "
        "30\n" +
        Shoot(folder, "code", WIDE, HIGH) + "quit\n";
    test_support::HeadsetProcess headset(platform->settingsPath(), folder, "signin", scenario);
    ASSERT_EQ(headset.Wait({}, std::chrono::seconds(120)), 0) << headset.Output() << headset.Log();
    Keep({"code.png", "code.json"});

    auto picture = ReadPicture(folder / "code.png", WIDE, HIGH);
    ASSERT_TRUE(picture);
    const nlohmann::json dump = ReadDump(folder / "code.json");
    const nlohmann::json* root = test_support::ObjectAt(dump, "SignIn");
    ASSERT_TRUE(root && root->contains("localScale"));
    const float unit = (*root)["localScale"][0].get<float>();
    const nlohmann::json* code = test_support::ObjectAt(dump, "SignIn/Canvas_Sync/CodeText");
    ASSERT_FALSE(test_support::ComponentOf(code, "Text")["text"].get<std::string>().empty());
    const Rectangle label = RectOnScreen(code, HeadView(dump, WIDE, HIGH), unit);
    ASSERT_GT(label.Width(), 40.0f) << "the label reads from a step away";
    ASSERT_GT(label.left, 0.0f) << "the label is in view";
    ASSERT_LT(label.right, float(WIDE));
    ASSERT_GT(label.top, 0.0f);
    ASSERT_LT(label.bottom, float(HIGH));

    EXPECT_GT(CountPixels(
                  *picture, [&](int x, int y) { return label.Holds(x, y); }, IsInk),
              int(label.Width() * label.Height() / 40))
        << "the code's glyphs";
    // A band round the label, clear of the texts above and below it.
    EXPECT_EQ(CountPixels(
                  *picture,
                  [&](int x, int y) { return label.Holds(x, y, 8.0f) && !label.Holds(x, y, 2.0f); },
                  IsInk),
              0)
        << "no glyph outside the label";
}

TEST_F(RenderedViewTest, AHoveredModelIsOutlinedItsGhostIsSeeThroughAndPassthroughShowsTheRoom) {
    constexpr int WIDE = 320, HIGH = 240;
    test_support::PlatformSim& simulator = *platform;
    engine::realtime::testing::Headset client(ClientSettings(), NatsConnections());
    test_support::SpawnRecordOnce spawn(
        client, R"({"threeDAssetID":"PF-1047","assetName":"Turbine Assembly 47",)"
                R"("directURL":"","inZidoVozo":false,"timestamp":1})");
    client.client->Connect("acme.test");

    auto shoot = [&](const char* name) { return Shoot(folder, name, WIDE, HIGH); };
    const std::string model = std::string("\"") + MODEL + "\"";
    const std::string scenario =
        test_support::TypedSignInSteps("acme.test") + "wait-count Avatar 2 30\n" + "wait-object " +
        model + " 60\n" + std::string(test_support::MODELS_REVEALED) +
        // From the front right, looking down at the model on its slot.
        "xr-pose head 0.7 1.45 0.05 -40 30\n"
        "frames 2\n" +
        shoot("plain") + "xr-aim right " + model + "\n" + "wait-state " + model +
        " MeshOutline.shown true 10\n" + shoot("hovered") +
        // Up at the sky, with passthrough off and on.
        "xr-pose right 0.2 1.0 0 180 0\n"
        "wait-state " +
        model +
        " MeshOutline.shown false 10\n"
        "xr-pose head 0 1.6 0 0 -40\n"
        "frames 2\n" +
        shoot("sky") +
        "click VistriumMenu/Canvas_VistriumMenu/PassthroughButton\n"
        "wait-state TQXRVistriumManager TQXRVistriumManager.passThroughON true 10\n" +
        shoot("room") + "wait-state " + ENVIRONMENT + " Animator.opacity <=0 10\n" +
        shoot("faded") +
        "click VistriumMenu/Canvas_VistriumMenu/PassthroughButton\n"
        "wait-state " +
        ENVIRONMENT +
        " Animator.opacity >=1 10\n"
        // Down at the floor ahead, where the model's ghost comes.
        "xr-pose head 0 1.6 0.5 0 45\n"
        "click Rows/SceneObject_1/FullScale/Off\n"
        "wait-state " +
        model +
        " VistriumObjectPlacement.isPlacing true 10\n"
        // The ghost follows the ray where it meets the floor.
        "xr-aim right RigRoom/Floor 0 0.05 2\n"
        "xr-stick right 0 1\n"
        "wait-near " +
        model + " 0 0 2 0.5 10\n" + shoot("ghost") + "quit\n";
    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "vistrium", scenario);
    int exitCode = test_support::RunBesideSpawn(headset, spawn, simulator);
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();
    Keep({"plain.png", "hovered.png", "sky.png", "room.png", "faded.png", "ghost.png", "plain.json",
          "hovered.json", "sky.json", "room.json", "faded.json", "ghost.json"});
    std::map<std::string, std::shared_ptr<engine::av::Texture>> pictures;
    for (const char* name : {"plain", "hovered", "sky", "room", "faded", "ghost"}) {
        pictures[name] = ReadPicture(folder / (std::string(name) + ".png"), WIDE, HIGH);
        ASSERT_TRUE(pictures[name]) << name;
    }
    auto anywhere = [](int, int) { return true; };

    {
        SCOPED_TRACE("the hover outline");
        // The wrapper's outline colour: the interface's cyan.
        auto outline = [](int r, int g, int b) { return r < 60 && g > 150 && b > 160; };
        const nlohmann::json dump = ReadDump(folder / "hovered.json");
        const Rectangle crate = BoundsOnScreen(dump, HeadView(dump, WIDE, HIGH), "Crate");
        ASSERT_GT(crate.Width(), 8.0f) << "the model is in view";
        EXPECT_EQ(CountPixels(*pictures["plain"], anywhere, outline), 0) << "none before the hover";
        const int ring = CountPixels(
            *pictures["hovered"], [&](int x, int y) { return crate.Holds(x, y, 6.0f); }, outline);
        EXPECT_GT(ring, int(crate.Width() + crate.Height())) << "round the model";
        EXPECT_EQ(CountPixels(*pictures["hovered"], anywhere, outline), ring) << "and nowhere else";
    }
    {
        SCOPED_TRACE("the passthrough underlay");
        // Where the sky shows the camera's background, the room's picture of eight colour bars
        // shows once passthrough is on, each column its bar (blurred at the bars' edges).
        const engine::av::Texture& sky = *pictures["sky"];
        const engine::av::Texture& room = *pictures["room"];
        auto colour = [](const engine::av::Texture& picture, int x, int y) {
            const std::size_t at = (std::size_t(y) * picture.Width() + std::size_t(x)) * 4;
            return glm::ivec3(picture.Pixels()[at], picture.Pixels()[at + 1],
                              picture.Pixels()[at + 2]);
        };
        const glm::ivec3 background = colour(sky, WIDE / 2, 0);
        auto isBackground = [&](int x, int y) {
            return glm::all(
                glm::lessThanEqual(glm::abs(colour(sky, x, y) - background), glm::ivec3(2)));
        };
        int open = 0, shown = 0, shownFaded = 0;
        constexpr int BARS = engine::xr::SimulatedPassthroughRuntime::BAR_COUNT;
        for (int y = 0; y < HIGH; ++y) {
            for (int x = 0; x < WIDE; ++x) {
                const int across = x * BARS % WIDE;
                if (across < 2 * BARS || across > WIDE - 2 * BARS) continue;
                const unsigned char* bar =
                    engine::xr::SimulatedPassthroughRuntime::BAR_COLORS[x * BARS / WIDE];
                const glm::ivec3 want(bar[0], bar[1], bar[2]);
                auto isBar = [&](const engine::av::Texture& picture) {
                    return glm::all(
                        glm::lessThanEqual(glm::abs(colour(picture, x, y) - want), glm::ivec3(30)));
                };
                if (isBar(*pictures["faded"])) ++shownFaded;
                if (!isBackground(x, y)) continue;
                ++open;
                if (isBar(room)) ++shown;
            }
        }
        ASSERT_GT(open, WIDE * HIGH / 10) << "the sky is in view";
        EXPECT_GT(shown, open * 95 / 100) << "the room's bars behind the scene";
        // Once the environment has faded out, the room shows where its floor and walls were.
        EXPECT_GT(shownFaded, shown + WIDE * HIGH / 20) << "the environment faded out";
        EXPECT_EQ(CountPixels(sky, anywhere,
                              [](int r, int g, int b) {
                                  return (r > 200 && g > 200 && b < 60) ||
                                         (r < 60 && g > 200 && b > 200);
                              }),
                  0)
            << "no bar before passthrough";
    }
    {
        SCOPED_TRACE("the placement ghost");
        // The ghost's pale blue alone keeps red at a fixed share of its blue, however it is lit;
        // where the white floor shows through, the share is higher, even where several of the
        // ghost's faces lie over each other.
        const glm::vec4 ghost = FindVistriumMaterial("Materials/GhostMaterial")->baseColor;
        const float alone = ghost.r / ghost.b;
        const nlohmann::json dump = ReadDump(folder / "ghost.json");
        const Rectangle model = BoundsOnScreen(dump, HeadView(dump, WIDE, HIGH), "Crate");
        auto linear = [](int value) {
            const float v = float(value) / 255.0f;
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        int tinted = 0, seeThrough = 0;
        CountPixels(
            *pictures["ghost"], [&](int x, int y) { return model.Holds(x, y, -1.0f); },
            [&](int r, int, int b) {
                if (b - r < 6) return false;  // the bare floor
                ++tinted;
                if (linear(r) / linear(b) > alone + 0.04f) ++seeThrough;
                return true;
            });
        EXPECT_GT(tinted, 20) << "the ghost is drawn";
        EXPECT_EQ(seeThrough, tinted) << "the floor shows through all of it";
    }
}

// The generated listing pictures are checkers of a light colour and a dark one a third of it:
// the two colours most of a picture's place shows, with how many pixels of each.
struct Checker {
    glm::ivec3 light{0}, dark{0};
    int lights = 0, darks = 0;
};
Checker CheckerIn(const engine::av::Texture& picture, const Rectangle& where) {
    std::map<std::array<int, 3>, int> counts;
    CountPixels(
        picture, [&](int x, int y) { return where.Holds(x, y, -2.0f); },
        [&](int r, int g, int b) {
            ++counts[{r, g, b}];
            return true;
        });
    std::vector<std::pair<int, glm::ivec3>> byCount;
    for (const auto& [colour, count] : counts)
        byCount.emplace_back(count, glm::ivec3(colour[0], colour[1], colour[2]));
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    Checker checker;
    if (byCount.size() < 2) return checker;
    auto [first, second] = std::pair(byCount[0], byCount[1]);
    if (first.second.r + first.second.g + first.second.b <
        second.second.r + second.second.g + second.second.b)
        std::swap(first, second);
    checker.light = first.second;
    checker.lights = first.first;
    checker.dark = second.second;
    checker.darks = second.first;
    return checker;
}

// The frame number a picture of the local platform's test video carries in its top band: 16
// blocks across, most significant first, white for 1; -1 where a block is neither.
int FrameCodeIn(const engine::av::Texture& picture, const Rectangle& video) {
    constexpr int BITS = 16, BAND_DIVISOR = 12;
    const int y = int(video.top + video.Height() / (2.0f * BAND_DIVISOR));
    int code = 0;
    for (int bit = 0; bit < BITS; ++bit) {
        const int x = int(video.left + (float(bit) + 0.5f) * video.Width() / BITS);
        const std::size_t at = (std::size_t(y) * picture.Width() + std::size_t(x)) * 4;
        const int level =
            (picture.Pixels()[at] + picture.Pixels()[at + 1] + picture.Pixels()[at + 2]) / 3;
        if (level > 60 && level < 190) return -1;
        code = code * 2 + (level >= 190 ? 1 : 0);
    }
    return code;
}

TEST_F(RenderedViewTest, TheHubShowsItsListingPicturesAndTheVideoPaneItsFrames) {
    constexpr int WIDE = 1280, HIGH = 960;
    auto shoot = [&](const char* name) { return Shoot(folder, name, WIDE, HIGH); };
    const std::string scenario = test_support::TypedSignInSteps("acme.test") +
                                 "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
                                 "wait-object HubScroll/Viewport/Content/Card_1 30\n"
                                 "wait-gone Browser/LoadingOverlay 30\n"
                                 "wait-state UI_ImageLoader UI_ImageLoader.inFlight 0 30\n"
                                 "wait-state UI_ImageLoader UI_ImageLoader.queued 0 30\n" +
                                 shoot("hub") +
                                 // The eighth listing is a video.
                                 "click Card_8\n"
                                 "wait-text \"View in Vistrium\" 30\n"
                                 "wait-interactable VideoPlayer/Controls/PlayButton 30\n"
                                 "wait-state VideoPlayer/Player VideoPlayer.prepared true 30\n" +
                                 shoot("prepared") +
                                 "click VideoPlayer/Controls/PlayButton\n"
                                 "wait-state VideoPlayer/Player VideoPlayer.frame >=25 30\n" +
                                 shoot("played") + "quit\n";
    test_support::HeadsetProcess headset(platform->settingsPath(), folder, "hub", scenario);
    auto approve = test_support::DeviceCodeApprover::EveryCodeFor(*platform, "ada");
    ASSERT_EQ(headset.Wait(approve, std::chrono::seconds(180)), 0)
        << headset.Output() << headset.Log();
    Keep({"hub.png", "hub.json", "prepared.png", "prepared.json", "played.png", "played.json"});

    // A UI object of a dump found by its name under another's, as `dump` places it.
    auto under = [](const nlohmann::json& dump, const char* outer, const char* inner) {
        for (const nlohmann::json& object : test_support::ObjectsNamed(dump, outer)) {
            std::vector<nlohmann::json> found = test_support::ObjectsNamed(object, inner);
            if (!found.empty()) return found.front();
        }
        return nlohmann::json();
    };
    auto hubUnit = [](const nlohmann::json& dump) {
        const nlohmann::json* canvas =
            test_support::FirstWithComponents(dump["objects"], "Canvas_Hub");
        EXPECT_TRUE(canvas && canvas->contains("localScale"));
        return canvas && canvas->contains("localScale") ? (*canvas)["localScale"][0].get<float>()
                                                        : 0.0f;
    };
    {
        SCOPED_TRACE("the first card's picture");
        auto picture = ReadPicture(folder / "hub.png", WIDE, HIGH);
        ASSERT_TRUE(picture);
        const nlohmann::json dump = ReadDump(folder / "hub.json");
        const nlohmann::json preview = under(dump, "Card_1", "PreviewImage");
        ASSERT_FALSE(preview.is_null());
        const nlohmann::json raw = test_support::ObjectsNamed(preview, "RawImage").at(0);
        ASSERT_FALSE(raw.is_null());
        ASSERT_FALSE(test_support::ComponentOf(&raw, "RawImage")["texture"].is_null())
            << "the listing's picture arrived";
        const Rectangle place = RectOnScreen(&raw, HeadView(dump, WIDE, HIGH), hubUnit(dump));
        ASSERT_GT(place.Width(), 20.0f) << "the card is in view";
        const Checker checker = CheckerIn(*picture, place);
        const float area = place.Width() * place.Height();
        EXPECT_GT(checker.lights, int(area / 4)) << "its light colour";
        EXPECT_GT(checker.darks, int(area / 4)) << "and its dark one";
        EXPECT_TRUE(
            glm::all(glm::lessThanEqual(glm::abs(checker.dark * 3 - checker.light), glm::ivec3(3))))
            << "a third of the light";
        EXPECT_GT(std::min({checker.light.r, checker.light.g, checker.light.b}), 90)
            << "a generated picture's light colour";
    }
    {
        SCOPED_TRACE("the video pane's frames");
        int shownBefore = -1;
        for (const char* name : {"prepared", "played"}) {
            SCOPED_TRACE(name);
            auto picture = ReadPicture(folder / (std::string(name) + ".png"), WIDE, HIGH);
            ASSERT_TRUE(picture);
            const nlohmann::json dump = ReadDump(folder / (std::string(name) + ".json"));
            const nlohmann::json shown = under(dump, "VideoPlayer", "Picture");
            ASSERT_FALSE(shown.is_null());
            const Rectangle place = RectOnScreen(&shown, HeadView(dump, WIDE, HIGH), hubUnit(dump));
            ASSERT_GT(place.Width(), 160.0f) << "the pane is in view, its blocks readable";
            const nlohmann::json player = under(dump, "VideoPlayer", "Player");
            const int frame = test_support::ComponentOf(&player, "VideoPlayer")["frame"].get<int>();
            const int code = FrameCodeIn(*picture, place);
            // The picture is the frame the player last handed on, at most one behind its count.
            EXPECT_GE(code, frame - 1);
            EXPECT_LE(code, frame);
            EXPECT_GT(code, shownBefore) << "the picture moves on as the video plays";
            shownBefore = code;
        }
    }
}

}  // namespace
