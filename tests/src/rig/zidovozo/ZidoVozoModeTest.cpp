// The ZidoVozo switch on the real player rig: it flips exactly the "ZidoVozo" bit of the main
// camera's culling mask and of the near and far casts on active objects, shows the overlay, is
// hidden without the permission, and starts each scene off; the KZN button and the permission.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/rig/player/ORVELTransportOutput.h"
#include "src/rig/player/ORVELTransportPlayer.h"
#include "src/rig/zidovozo/TQXRGoToKZN.h"
#include "src/rig/zidovozo/TQXRToggleZidoVozo.h"
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"
#include "src/rig/zidovozo/ZidoVozoPrefabs.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/Camera.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/XRRayInteractor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::xr::NearFarInteractor;

// A mask holds layer n as bit n, so this is the one bit the switch may flip.
constexpr unsigned ZIDO_VOZO_BIT = 1u << engine::layers::ZIDO_VOZO;

// The rig in its room with the overlay under its camera and the switch on a control of its own.
class ZidoVozoModeTest : public ::testing::Test {
protected:
    // The permission and the mode are static and outlive a test's world, so both are cleared here
    // and again in TearDown. The overlay is built before any switch exists because the switch
    // looks for it in its first frame.
    void SetUp() override {
        TQXRZidoVozoPermission::_hasPermission = false;
        TQXRToggleZidoVozo::inZidoVozo = false;
        overlay = &BuildClassificationOverlay(scene.world, scene.rig.camera->Owner());
    }
    void TearDown() override {
        TQXRZidoVozoPermission::_hasPermission = false;
        TQXRToggleZidoVozo::inZidoVozo = false;
    }

    // The order matters: the permission exists before the switch, and the toggle sits on the
    // object before the mode component joins it. The one frame then lets the switch do its
    // first-frame work, so callers get it with the mode off and the overlay found. Without
    // permission the returned switch's object is already inactive.
    TQXRToggleZidoVozo& MakeSwitch(bool permitted) {
        scene.world.CreateObject("Permission").AddComponent<TQXRZidoVozoPermission>(permitted);
        engine::SceneObject& object = scene.world.CreateObject("ZidoVozoToggle");
        toggle = &object.AddComponent<engine::ui::Toggle>();
        auto& mode = object.AddComponent<TQXRToggleZidoVozo>();
        scene.Frame();
        return mode;
    }

    // The path lookup also finds inactive objects, so a hand's masks can still be read after its
    // casts are switched off.
    NearFarInteractor& Hand(const char* controller) {
        return *scene.Object(std::string(controller) + "/NearFarInteractor")
                    .GetComponent<NearFarInteractor>();
    }

    // A snapshot of the five masks the switch changes, plus the teleport ray's mask as a control
    // that has to stay the same.
    struct Masks {
        unsigned camera, leftNear, leftFar, rightNear, rightFar, teleport;
    };
    Masks Read() {
        return {scene.rig.camera->cullingMask,
                Hand("LeftController").nearCastMask,
                Hand("LeftController").farCastMask,
                Hand("RightController").nearCastMask,
                Hand("RightController").farCastMask,
                scene.Object("RightController/TeleportInteractor")
                    .GetComponent<engine::xr::XRRayInteractor>()
                    ->raycastMask};
    }

    rig_test::RigWorld scene;
    engine::SceneObject* overlay = nullptr;
    engine::ui::Toggle* toggle = nullptr;
};

// Compares against the masks read before the first switch, so a stray change to another bit fails
// as well as a missing flip. The repeated cases tell setting and clearing a bit apart from
// toggling it: with an exclusive-or, "on twice" would end with the layer off.
TEST_F(ZidoVozoModeTest, EachSwitchLeavesOnlyTheZidoVozoBitAsAskedAndRepeatsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<bool> switches;
        bool on;
    };
    const Case cases[] = {
        {"on", {true}, true},
        {"on, off", {true, false}, false},
        {"on twice", {true, true}, true},
        {"off twice", {false, false}, false},
        {"on twice, off", {true, true, false}, false},
        {"off, on", {false, true}, true},
    };
    TQXRToggleZidoVozo& mode = MakeSwitch(true);
    // Read once for all cases. The expected values below use `start | flip`, which describes "off"
    // correctly only if the bit is absent at the start; the assertion makes sure of that for the
    // camera.
    const Masks start = Read();
    ASSERT_EQ(start.camera & ZIDO_VOZO_BIT, 0u) << "the rig starts without the layer";
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        for (bool on : entry.switches) mode.ToggleReality(on);
        const Masks now = Read();
        // For "on twice, off" the flip is 0, so each mask must equal its starting value. For "on"
        // it must be the starting value with this single bit added.
        const unsigned flip = entry.on ? ZIDO_VOZO_BIT : 0u;
        EXPECT_EQ(now.camera, start.camera | flip);
        EXPECT_EQ(now.leftNear, start.leftNear | flip);
        EXPECT_EQ(now.leftFar, start.leftFar | flip);
        EXPECT_EQ(now.rightNear, start.rightNear | flip);
        EXPECT_EQ(now.rightFar, start.rightFar | flip);
        EXPECT_EQ(now.teleport, start.teleport) << "the teleport ray is no interaction cast";
        EXPECT_EQ(TQXRToggleZidoVozo::inZidoVozo, entry.on);
        EXPECT_EQ(overlay->ActiveSelf(), entry.on);
        // All cases share one switch, so each has to hand it on in the off state.
        mode.ToggleReality(false);
    }
}

// The switch has to edit the masks as they are at that moment. If it saved them when turning on
// and wrote them back when turning off, bits cleared by other code in between would return.
TEST_F(ZidoVozoModeTest, OtherBitsChangedMeanwhileAndCastsOnInactiveObjectsStayAsTheyAre) {
    TQXRToggleZidoVozo& mode = MakeSwitch(true);
    engine::SceneObject& leftCasts = scene.Object("LeftController/NearFarInteractor");
    leftCasts.SetActive(false);
    // Taken after the left casts went inactive and before the first switch, so it is the value
    // that both later switches must leave alone.
    const unsigned leftNear = Hand("LeftController").nearCastMask;
    // A switched-off interactor on an active object still counts.
    Hand("RightController").SetEnabled(false);

    mode.ToggleReality(true);
    // Stands in for other code that drops a layer while the mode is on: bit 3 from the camera
    // here, bit 4 from the right far cast below.
    scene.rig.camera->cullingMask &= ~(1u << 3);
    Hand("RightController").farCastMask &= ~(1u << 4);
    mode.ToggleReality(false);

    EXPECT_EQ(scene.rig.camera->cullingMask & ((1u << 3) | ZIDO_VOZO_BIT), 0u);
    // Bit 0 is still set, so turning off did not simply empty the mask. Bit 5 of the far cast
    // serves the same purpose below.
    EXPECT_NE(scene.rig.camera->cullingMask & 1u, 0u);
    EXPECT_EQ(Hand("RightController").farCastMask & (1u << 4), 0u) << "kept as another set it";
    EXPECT_NE(Hand("RightController").farCastMask & (1u << 5), 0u);

    mode.ToggleReality(true);
    EXPECT_NE(Hand("RightController").nearCastMask & ZIDO_VOZO_BIT, 0u);
    EXPECT_EQ(Hand("LeftController").nearCastMask, leftNear) << "inactive at the switch";
}

// A mask has 32 bits, so layers 0 to 31 have one and the numbers just outside, -1 and 32, give no
// value. Shifting a 32-bit number by either of those is undefined in C++, so the range has to be
// checked before the shift. Layer 31 gives the top bit, 0x80000000.
TEST_F(ZidoVozoModeTest, TheLayerBitExistsOnlyForLayersAMaskHolds) {
    struct Case {
        int layer;
        std::optional<unsigned> bit;
    };
    const Case cases[] = {{-1, std::nullopt},
                          {32, std::nullopt},
                          {0, 1u},
                          {engine::layers::ZIDO_VOZO, ZIDO_VOZO_BIT},
                          {31, 0x80000000u}};
    for (const Case& entry : cases) {
        EXPECT_EQ(TQXRToggleZidoVozo::LayerBit(entry.layer), entry.bit) << entry.layer;
    }
    // The switch knows its layer by name, and that name must lead to the same number as the
    // constant used for the masks here.
    EXPECT_EQ(engine::layers::NameToLayer(TQXRToggleZidoVozo::LAYER_NAME),
              engine::layers::ZIDO_VOZO);
}

TEST_F(ZidoVozoModeTest, TheFirstFrameStartsOffFindsTheOverlayAndHidesTheSwitchWithoutPermission) {
    struct Case {
        bool permitted;
    };
    for (const Case entry : {Case{true}, Case{false}}) {
        SCOPED_TRACE(entry.permitted ? "permitted" : "not permitted");
        // The mode of a scene before: a relaunched scene's masks no longer show the layer.
        TQXRToggleZidoVozo::inZidoVozo = true;
        // The `Permission` object of the first case stays in the world, so the second case also
        // shows that a newer permission component replaces the earlier answer.
        TQXRToggleZidoVozo& mode = MakeSwitch(entry.permitted);
        EXPECT_EQ(TQXRZidoVozoPermission::HasPermission(), entry.permitted);
        EXPECT_FALSE(TQXRToggleZidoVozo::inZidoVozo);
        EXPECT_FALSE(toggle->IsOn());
        EXPECT_EQ(mode.classificationOverlay.Get(), overlay) << "inactive, and still found";
        EXPECT_EQ(mode.Owner().ActiveSelf(), entry.permitted);
        // The old switch is removed and a frame is run before the next case creates its own, so
        // that two switches never act on the same static mode.
        scene.world.Destroy(mode.Owner());
        scene.Frame();
    }
}

// Each target is optional: a missing overlay or main camera must not stop the switch from changing
// the others or the mode itself.
TEST_F(ZidoVozoModeTest, WithoutOverlayVisorOrCameraTheRestStillSwitches) {
    TQXRToggleZidoVozo& mode = MakeSwitch(true);
    mode.classificationOverlay.Reset();
    mode.ToggleReality(true);
    EXPECT_NE(scene.rig.camera->cullingMask & ZIDO_VOZO_BIT, 0u);
    EXPECT_NE(Hand("LeftController").farCastMask & ZIDO_VOZO_BIT, 0u);

    // The main camera is found by its tag, at the time of the switch. Once untagged it keeps the
    // bit it was given, although the mode goes off.
    scene.rig.camera->Owner().tag = "Untagged";
    mode.ToggleReality(false);
    EXPECT_FALSE(TQXRToggleZidoVozo::inZidoVozo);
    EXPECT_NE(scene.rig.camera->cullingMask & ZIDO_VOZO_BIT, 0u) << "no main camera to change";
}

// Follows the mask through to drawing: the renderer's layer must be in the camera's culling mask
// and its object must be active. Either condition alone is not enough.
TEST_F(ZidoVozoModeTest, TheCameraDrawsARendererOnTheZidoVozoLayerOnlyInTheMode) {
    TQXRToggleZidoVozo& mode = MakeSwitch(true);
    engine::SceneObject& model = scene.world.CreateObject("Model");
    model.layer = engine::layers::ZIDO_VOZO;
    model.AddComponent<engine::render::MeshFilter>();
    auto& renderer = model.AddComponent<engine::render::MeshRenderer>();
    engine::xr::Camera& camera = *scene.rig.camera;
    auto drawn = [&] {
        // Compares addresses because other renderers in the room may be drawn too; only this one
        // counts.
        for (auto* each : camera.DrawnRenderers()) {
            if (each == &renderer) return true;
        }
        return false;
    };
    EXPECT_FALSE(drawn());
    mode.ToggleReality(true);
    EXPECT_TRUE(drawn());
    model.SetActive(false);
    EXPECT_FALSE(drawn()) << "a hidden renderer is not drawn";
    model.SetActive(true);
    mode.ToggleReality(false);
    EXPECT_FALSE(drawn());
}

// Two inactive outputs, one from the room and one made here, precede the KZN output. Picking the
// first output regardless of its state would therefore choose the wrong one.
TEST_F(ZidoVozoModeTest, TheKZNButtonHidesWithoutThePermissionAndElseGoesToTheFirstActiveOutput) {
    // Only inactive outputs come before the KZN one.
    scene.Object("RigRoom/TransportOutput").SetActive(false);
    engine::SceneObject& hidden = scene.world.CreateObject("Hidden");
    hidden.AddComponent<ORVELTransportOutput>();
    hidden.SetActive(false);
    engine::SceneObject& kzn = BuildKZNDestination(scene.world);
    for (bool permitted : {false, true}) {
        SCOPED_TRACE(permitted ? "permitted" : "not permitted");
        scene.world.CreateObject("Permission").AddComponent<TQXRZidoVozoPermission>(permitted);
        engine::SceneObject& button = scene.world.CreateObject("KZNButton");
        auto& transport = button.AddComponent<ORVELTransportPlayer>();
        // Added after the transport player on the same object. No frame is run before the checks,
        // so hiding the button and choosing the output must both be done by the time this call
        // returns.
        button.AddComponent<TQXRGoToKZN>();
        EXPECT_EQ(button.ActiveSelf(), permitted);
        // Without permission the transport must have no output at all, which is compared here as
        // null.
        EXPECT_EQ(transport.transportOutput ? &transport.transportOutput->Owner() : nullptr,
                  permitted ? &kzn : nullptr);
    }
}

}  // namespace
