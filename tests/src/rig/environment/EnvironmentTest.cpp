// The environment and passthrough on the simulated headset: the switch, what a toggle does to
// the environment, the avatar and the pedestals, the underlay's life, the camera feed, the
// floor grids and the occlusion zones the rig walks into.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"
#include "src/rig/environment/EnvironmentPrefabs.h"
#include "src/rig/environment/TQXROcclusionTrigger.h"
#include "src/rig/environment/TQXRTogglePassthrough.h"
#include "src/rig/environment/VIVEPassthrough.h"
#include "src/rig/environment/VistriumFade.h"
#include "src/rig/environment/VistriumGrid.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneDump.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/TemplateParts.h"
#include "engine/xr/Camera.h"
#include "engine/xr/SimulatedPassthroughRuntime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using engine::SceneObject;
using engine::ui::Animator;

// The world of a headset with passthrough: Vistrium's manager, the environment and a switch.
class PassthroughWorld : public rig_test::RigWorld {
public:
    // The runtime is made current first, the prefabs are registered before Model() instantiates a
    // pedestal, and the manager is published as the instance before the environment and the switch
    // are built. No frame runs here, so a test can still add or destroy objects ahead of the first
    // one.
    explicit PassthroughWorld(bool withRig = false, bool allowed = true) : RigWorld(withRig) {
        engine::xr::PassthroughRuntime::SetCurrent(&passthrough);
        RegisterVistriumPrefabs();
        manager = &world.CreateObject("TQXRVistriumManager").AddComponent<TQXRVistriumManager>();
        TQXRVistriumManager::SetInstance(manager);
        // Has to be set before the first frame, on which the switch decides whether to show.
        manager->AllowPassthrough = allowed;
        environment = &BuildVistriumEnvironment(world);
        SceneObject& canvas = engine::ui::MakeRect(world, "Menu", nullptr, {300.0f, 300.0f});
        button = &engine::ui::MakeButton(world, "PassthroughButton", &canvas, "Passthrough",
                                         {240.0f, 80.0f}, {0.0f, 0.0f});
        MakePassthroughSwitch(button->Owner());
        toggle = button->Owner().GetComponent<TQXRTogglePassthrough>();
    }
    // Both globals point into this fixture. `passthrough` is a member of this class and is
    // destroyed before the base's world, so without this reset a component ending with the world
    // could reach a runtime that is already gone.
    ~PassthroughWorld() {
        TQXRVistriumManager::SetInstance(nullptr);
        engine::xr::PassthroughRuntime::SetCurrent(nullptr);
    }

    // A model standing on its pedestal; `pedestalHidden` as the model space hides one.
    VistriumObject& Model(const std::string& name, bool pedestalHidden = false) {
        // The pedestal is an object of its own that the model points to, so switching the model
        // off leaves the pedestal active. PedestalIsHidden and the pedestal's active state are set
        // together so that they agree.
        SceneObject& object = world.CreateObject(name);
        auto& model = object.AddComponent<VistriumObject>();
        SceneObject* pedestal = engine::Prefabs::Instantiate(world, "Vistrium_Pedestal");
        pedestal->name = name + "Pedestal";
        model.Pedestal = pedestal;
        model.PedestalIsHidden = pedestalHidden;
        pedestal->SetActive(!pedestalHidden);
        return model;
    }

    Animator& EnvironmentAnimator() {
        return *Object("VistriumEnvironment").GetComponent<Animator>();
    }

    engine::xr::SimulatedPassthroughRuntime passthrough;
    TQXRVistriumManager* manager = nullptr;
    SceneObject* environment = nullptr;
    engine::ui::Button* button = nullptr;
    TQXRTogglePassthrough* toggle = nullptr;
};

bool Fade(const SceneObject& object) {
    return object.GetComponent<Animator>()->GetBool("Fade");
}

TEST(PassthroughSwitchTest, ShowsOnItsFirstFrameExactlyWhenPassthroughIsAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        PassthroughWorld headset(false, allowed);
        headset.Frame();
        EXPECT_EQ(headset.button->Owner().ActiveSelf(), allowed);
        // Being allowed does not turn passthrough on: it starts off in both cases.
        EXPECT_FALSE(headset.manager->PassThroughON);
    }
}

TEST(PassthroughToggleTest, EverythingTakesTheNewStateAndASecondToggleRestoresIt) {
    PassthroughWorld headset;
    SceneObject& avatar = headset.world.CreateObject("Avatar");
    avatar.AddComponent<Animator>().SetBool("Fade", true);  // out of step before the first toggle
    VistriumObject& shown = headset.Model("Shown");
    VistriumObject& hidden = headset.Model("Hidden", true);
    VistriumObject& resting = headset.Model("Resting");
    resting.Owner().SetActive(false);
    headset.Frame();

    struct Expected {
        bool passthroughOn;
        bool shownPedestalActive;
    };
    // Both rows run on the same headset, the second starting from what the first left, so they
    // cannot be reordered.
    for (Expected expected : {Expected{true, false}, Expected{false, true}}) {
        SCOPED_TRACE(expected.passthroughOn ? "first toggle" : "second toggle");
        // Goes through the button's event instead of calling TogglePassthrough(), so the wiring
        // between button and switch is tested too.
        headset.button->onClick.Invoke();
        EXPECT_EQ(headset.manager->PassThroughON, expected.passthroughOn);
        EXPECT_EQ(headset.EnvironmentAnimator().GetBool("Fade"), expected.passthroughOn);
        EXPECT_EQ(headset.EnvironmentAnimator().PlayingClip(),
                  expected.passthroughOn ? "Fade Out" : "Fade In");
        // The avatar started at true, so flipping it would give false on the first toggle, where
        // true is expected.
        EXPECT_EQ(Fade(avatar), expected.passthroughOn) << "set, never flipped";
        EXPECT_EQ(headset.toggle->foundAvatar.Get(), &avatar);
        EXPECT_EQ(shown.Pedestal->ActiveSelf(), expected.shownPedestalActive);
        EXPECT_EQ(Fade(*shown.Pedestal), expected.passthroughOn);
        EXPECT_FALSE(hidden.Pedestal->ActiveSelf()) << "a hidden pedestal stays hidden";
        EXPECT_EQ(Fade(*hidden.Pedestal), expected.passthroughOn);
        EXPECT_TRUE(resting.Pedestal->ActiveSelf()) << "an inactive model is not touched";
        EXPECT_FALSE(Fade(*resting.Pedestal));
    }
}

TEST(PassthroughToggleTest, TheHeadCameraClearsTransparentWhilePassthroughIsOn) {
    PassthroughWorld headset(true);
    headset.Frame();
    engine::xr::Camera* head = engine::xr::Camera::Main();
    ASSERT_NE(head, nullptr);
    // A copy, not a reference, because the toggle rewrites the camera's colour.
    const glm::vec4 background = head->backgroundColor;
    headset.toggle->TogglePassthrough();
    // Only alpha drops to 0; red, green and blue stay as they were, and the second toggle must
    // bring the old alpha back.
    EXPECT_EQ(head->backgroundColor, glm::vec4(glm::vec3(background), 0.0f))
        << "the real room shows where the scene leaves the view uncovered";
    headset.toggle->TogglePassthrough();
    EXPECT_EQ(head->backgroundColor, background);
}

TEST(PassthroughToggleTest, TheAvatarIsTheRoomsOwnAndWhatIsMissingIsSkipped) {
    // None means there is no "Realtime" object, WithoutAvatarManager a bare one, and NotJoined one
    // that has a RoomAvatarManager but no joined room.
    enum class Room { None, WithoutAvatarManager, NotJoined };
    struct Case {
        const char* what;
        Room room;
        bool avatar;
        bool avatarAnimator;
        bool environment;
        bool avatarFaded;
    };
    // Whether a "Realtime" object exists decides where the avatar comes from. Once there is one,
    // the scene's "Avatar" is no fallback, even while the room cannot name its own, so the second
    // and third rows leave it unfaded. A row may set avatarAnimator only together with avatar,
    // because the animator is added through that pointer.
    const Case cases[] = {
        {"no room: the scene's avatar", Room::None, true, true, true, true},
        {"a room object without avatar manager", Room::WithoutAvatarManager, true, true, true,
         false},
        {"a room not joined yet", Room::NotJoined, true, true, true, false},
        {"an avatar without animator", Room::None, true, false, true, false},
        {"no avatar and no environment", Room::None, false, false, false, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        PassthroughWorld headset;
        if (entry.room != Room::None) {
            SceneObject& realtime = headset.world.CreateObject("Realtime");
            if (entry.room == Room::NotJoined)
                realtime.AddComponent<engine::realtime::RoomAvatarManager>();
        }
        SceneObject* avatar = entry.avatar ? &headset.world.CreateObject("Avatar") : nullptr;
        if (entry.avatarAnimator) avatar->AddComponent<Animator>();
        if (!entry.environment) headset.world.Destroy(*headset.environment);
        VistriumObject& model = headset.Model("Engine");
        headset.Frame();

        // A missing part must not stop the rest: the manager's state and the model's pedestal are
        // expected to change in every row.
        headset.toggle->TogglePassthrough();
        EXPECT_TRUE(headset.manager->PassThroughON);
        EXPECT_FALSE(model.Pedestal->ActiveSelf());
        if (entry.environment) EXPECT_TRUE(headset.EnvironmentAnimator().GetBool("Fade"));
        if (entry.avatarAnimator) EXPECT_EQ(Fade(*avatar), entry.avatarFaded);
        // Finding and fading are separate: the avatar without an animator is still found, though
        // it has nothing to fade, while with a "Realtime" object none is found in these rows.
        bool found = entry.room == Room::None && entry.avatar;
        EXPECT_EQ(headset.toggle->foundAvatar.Get(), found ? avatar : nullptr);
    }
}

TEST(PassthroughUnderlayTest, IsMadeOnTheFirstFrameAndEndsWithItsComponent) {
    PassthroughWorld headset;
    auto& underlay = *headset.world.FindFirst<VIVEPassthrough>();
    EXPECT_TRUE(headset.passthrough.Layers().empty()) << "nothing before the first frame";
    headset.Frame();
    // Fatal, because the next line dereferences begin(), which an empty container does not allow.
    ASSERT_EQ(headset.passthrough.Layers().size(), 1u);
    const auto& [id, layer] = *headset.passthrough.Layers().begin();
    EXPECT_EQ(underlay.ID, id);
    EXPECT_EQ(layer.type, engine::xr::PassthroughLayerType::Underlay);
    EXPECT_EQ(layer.opacity, 1.0f);
    EXPECT_EQ(layer.compositionDepth, 0);
    nlohmann::json dump = engine::DumpScene(headset.world);
    EXPECT_EQ(dump["passthrough"]["layers"][0]["id"], id);
    EXPECT_EQ(dump["passthrough"]["layers"][0]["type"], "underlay");

    headset.world.Destroy(underlay.Owner());
    headset.Frame();
    EXPECT_TRUE(headset.passthrough.Layers().empty());
    EXPECT_TRUE(engine::DumpScene(headset.world)["passthrough"]["layers"].empty());
}

TEST(PassthroughUnderlayTest, AHeadsetWithoutPassthroughMakesNoLayer) {
    engine::LogCapture log;
    // A plain RigWorld is used because PassthroughWorld would set a simulated passthrough runtime,
    // and this headset must have none.
    rig_test::RigWorld headset(false);
    auto& manager = headset.world.CreateObject("Manager").AddComponent<TQXRVistriumManager>();
    TQXRVistriumManager::SetInstance(&manager);
    auto& underlay = headset.world.CreateObject("Passthrough").AddComponent<VIVEPassthrough>();
    headset.Frame();
    EXPECT_EQ(underlay.ID, 0);
    EXPECT_TRUE(log.Contains("no passthrough", engine::LogLevel::Warning));
    // Indexing could not show that the key is absent: on a non-const json, operator[] inserts a
    // missing key as null.
    EXPECT_FALSE(engine::DumpScene(headset.world).contains("passthrough"));
    headset.world.Destroy(underlay.Owner());
    headset.Frame();
    // The manager dies with this world, so the global must not keep pointing at it;
    // PassthroughWorld does the same in its destructor.
    TQXRVistriumManager::SetInstance(nullptr);
}

TEST(CameraFeedTest, SetARSwitchesTheFeedAndASecondCallSwitchesItBack) {
    PassthroughWorld headset;
    headset.Frame();
    auto& fade = *headset.environment->GetComponent<VistriumFade>();
    EXPECT_FALSE(headset.passthrough.CameraFeedOn()) << "off at start";
    // Takes no argument and flips the feed, so the result depends on the state before the call.
    fade.setAR();
    EXPECT_TRUE(headset.passthrough.CameraFeedOn());
    EXPECT_TRUE(engine::DumpScene(headset.world)["passthrough"]["cameraFeed"].get<bool>());
    fade.setAR();
    EXPECT_FALSE(headset.passthrough.CameraFeedOn());
}

TEST(FloorGridTest, TheScaleSizesBothGridsAndTheirOwnTiling) {
    PassthroughWorld headset;
    headset.Frame();
    auto& grid = *headset.environment->GetComponent<VistriumGrid>();
    auto renderer = [](const engine::Handle<SceneObject>& object) {
        return object->GetComponent<engine::render::MeshRenderer>();
    };
    std::shared_ptr<engine::render::Material> shared = renderer(grid.Grid1)->FirstMaterial();
    // Both grids must start from one material, or the last checks would not show that scaling
    // leaves the shared one alone.
    ASSERT_EQ(shared, renderer(grid.Grid2)->FirstMaterial()) << "the fixture shares a material";

    struct Case {
        float scale;
        float expected;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // 0, -3 and NaN all end at 0.5, while 2.5 goes through unchanged. NaN needs care in a rewrite:
    // `scale < 0.5f` is false for it, so that test alone would let it pass.
    const Case cases[] = {{2.5f, 2.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {-3.0f, 0.5f}, {NaN, 0.5f}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.scale);
        grid.SetGridScale(entry.scale);
        for (const auto& object : {grid.Grid1, grid.Grid2}) {
            EXPECT_EQ(object->transform.localScale, glm::vec3(entry.expected, entry.expected, 1));
            EXPECT_EQ(renderer(object)->FirstMaterial()->GetVector("_Albedo_Tiling"),
                      glm::vec4(entry.expected, entry.expected, 0, 0));
        }
    }
    // Tiling is stored in the material, so by now the grids have separate ones. `shared` still
    // holds the original, whose tiling stays 1 while the grids stand at 0.5.
    EXPECT_NE(renderer(grid.Grid1)->FirstMaterial(), renderer(grid.Grid2)->FirstMaterial());
    EXPECT_EQ(shared->GetVector("_Albedo_Tiling"), glm::vec4(1, 1, 0, 0)) << "the shared one stays";
}

TEST(OcclusionZoneTest, WalkingTheRigIntoAZoneSwitchesItsAreas) {
    PassthroughWorld headset(true);
    headset.Frame();
    // Holds the left stick until `arrived` is true or 600 frames have passed, so a blocked rig
    // ends in a failed assertion instead of a hang. The stick is then released and three more
    // frames run before anything is checked.
    auto walkUntil = [&](float stick, auto arrived) {
        headset.runtime.SetStick(engine::xr::XRNode::LeftHand, {0.0f, stick});
        for (int frame = 0; frame < 600 && !arrived(); ++frame) headset.Frame();
        headset.runtime.SetStick(engine::xr::XRNode::LeftHand, {0.0f, 0.0f});
        headset.Frames(3);
    };
    auto z = [&] { return headset.rig.camera->GetTransform().Position().z; };
    EXPECT_TRUE(headset.Active("NorthArea"));
    EXPECT_TRUE(headset.Active("SouthArea"));

    walkUntil(1.0f, [&] { return z() > 3.0f; });
    ASSERT_GT(z(), 3.0f);
    EXPECT_TRUE(headset.Active("NorthArea"));
    EXPECT_FALSE(headset.Active("SouthArea"));

    // The far zone has to undo the first one: SouthArea, switched off in the north, comes back on
    // and NorthArea goes off.
    walkUntil(-1.0f, [&] { return z() < -3.0f; });
    ASSERT_LT(z(), -3.0f);
    EXPECT_FALSE(headset.Active("NorthArea"));
    EXPECT_TRUE(headset.Active("SouthArea"));
}

TEST(OcclusionZoneTest, OnlyThePlayerCountsAndAnAreaInBothListsEndsActive) {
    rig_test::RigWorld headset(false);
    SceneObject& zone = headset.world.CreateObject("Zone");
    auto& trigger = zone.AddComponent<TQXROcclusionTrigger>();
    SceneObject& shown = headset.world.CreateObject("Shown");
    SceneObject& both = headset.world.CreateObject("Both");
    SceneObject& hidden = headset.world.CreateObject("Hidden");
    shown.SetActive(false);
    // `both` must end active, which requires disabling before enabling; the reverse order would
    // leave it off. `shown` starts inactive and `hidden` active, so that a change to either can be
    // seen.
    trigger.enableAreas = {&shown, &both};
    trigger.disableAreas = {&both, &hidden};

    SceneObject& visitor = headset.world.CreateObject("Visitor");
    trigger.OnTriggerEnter(visitor);
    EXPECT_FALSE(shown.ActiveSelf());
    EXPECT_TRUE(hidden.ActiveSelf()) << "an untagged collider changes nothing";

    visitor.tag = "Player";
    trigger.OnTriggerEnter(visitor);
    EXPECT_TRUE(shown.ActiveSelf());
    EXPECT_TRUE(both.ActiveSelf());
    EXPECT_FALSE(hidden.ActiveSelf());
}

}  // namespace
