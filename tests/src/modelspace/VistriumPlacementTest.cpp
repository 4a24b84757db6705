// Putting a full-size model down by hand with the real rig and the simulated headset: the ghost
// on the floor, the ground ray it follows, the trigger that puts it down, and everything placing
// borrows (materials, colliders, the ray's and the curve caster's masks) given back however it
// ends. Also the wrapper's other helpers: the tracking loop's end with its wrapper, the child
// model's knob and grab switch, and the marker at the bottom.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRTrackObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/modelspace/vistrium/UnlockTransforms.h"
#include "src/modelspace/vistrium/VistriumObjectPlacement.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/core/Layers.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"
#include "engine/xr/XRRayInteractor.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using engine::xr::XRNode;
using Materials = std::vector<std::shared_ptr<engine::render::Material>>;

// Paths from the rig's root objects down to the interactors, which Ray() and CurveCaster() look up
// anew on each call. That matters to the test that builds its rig halfway through, where nothing
// could be found at the start.
constexpr const char* RIGHT_RAY = "RightController/TeleportInteractor";
constexpr const char* RIGHT_NEAR_FAR = "RightController/NearFarInteractor";

// A box mesh from -half to +half on each axis.
std::shared_ptr<engine::render::Mesh> BoxMesh(float half) {
    // The three low bits of the corner number choose the side on x, y and z. Corner 5 is binary
    // 101, so it lies at (+half, -half, +half).
    auto mesh = std::make_shared<engine::render::Mesh>();
    for (int corner = 0; corner < 8; ++corner) {
        mesh->positions.push_back(
            {corner & 1 ? half : -half, corner & 2 ? half : -half, corner & 4 ? half : -half});
    }
    // The first two triangles use corners 0 to 3 and close the face at z = -half, the other two
    // use 4 to 7 and close the one at z = +half. The remaining sides carry no triangles, since the
    // tests need the box for its extent.
    mesh->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};
    mesh->subMeshes.push_back({0, static_cast<std::uint32_t>(mesh->indices.size())});
    mesh->RecalculateBounds();
    return mesh;
}

// Fixture with the simulated headset, a manager and a tracker. The constructor's flag decides
// whether the rig is there from the start; a derived fixture passes false to let it come later.
class PlacementTest : public ::testing::Test {
protected:
    explicit PlacementTest(bool withRig = true) : headset(withRig) {}

    void SetUp() override {
        // The templates have to be registered before Wrapper() instantiates "Vistrium_Wrapper" by
        // name.
        RegisterVistriumPrefabs();
        manager = &headset.world.CreateObject("Manager").AddComponent<TQXRVistriumManager>();
        TQXRVistriumManager::SetInstance(manager);
        headset.world.CreateObject("Tracker").AddComponent<TQXRVistriumObjectTracker>();
    }
    // The instance is a static pointer into this fixture's world. It is cleared here because
    // TearDown runs before the members are destroyed, so the next test never meets a manager of a
    // world that is gone.
    void TearDown() override { TQXRVistriumManager::SetInstance(nullptr); }

    // A full-size wrapper of one part with two materials and a collider, shown at `slot`.
    VistriumObject& Wrapper(glm::vec3 slot = {0.6f, 0.85f, 0.75f}) {
        engine::World& world = headset.world;
        engine::SceneObject* object = engine::Prefabs::Instantiate(world, "Vistrium_Wrapper");
        object->name = "Engine";
        engine::SceneObject& part = world.CreateObject("Part", object);
        part.AddComponent<engine::render::MeshFilter>().mesh = BoxMesh(0.5f);
        auto& renderer = part.AddComponent<engine::render::MeshRenderer>();
        renderer.materials = {paint, chrome};
        part.AddComponent<engine::physics::BoxCollider>();
        auto& model = object->AddComponent<VistriumObject>();
        model.ObjectName = "Engine";
        // A model built by hand is not in the manager's list by itself, so it is entered here.
        manager->GetModels().push_back(&model);
        // The position is set before the object is switched on and the frame runs, so that
        // components which note where they start see the slot and not the origin.
        object->transform.SetPosition(slot);
        object->SetActive(true);
        headset.Frame();
        return model;
    }

    static VistriumObjectPlacement& Placement(VistriumObject& model) {
        return *model.Owner().GetComponent<VistriumObjectPlacement>();
    }
    // Returns the renderer's own list by reference, so a check sees the present state. Inactive
    // objects are included because one test looks at the materials after the wrapper has been
    // hidden.
    static Materials& MaterialsOf(VistriumObject& model) {
        return model.Owner()
            .GetComponentInChildren<engine::render::MeshRenderer>(engine::IncludeInactive::Yes)
            ->materials;
    }
    static bool ColliderOn(VistriumObject& model) {
        return model.Owner()
            .GetComponentInChildren<engine::physics::BoxCollider>(engine::IncludeInactive::Yes)
            ->Enabled();
    }
    engine::xr::XRRayInteractor& Ray() {
        return *headset.Object(RIGHT_RAY).GetComponent<engine::xr::XRRayInteractor>();
    }
    engine::xr::NearFarInteractor& CurveCaster() {
        return *headset.Object(RIGHT_NEAR_FAR).GetComponent<engine::xr::NearFarInteractor>();
    }

    // Points the right hand from waist height ahead and down by `pitch` degrees, turned by
    // `yaw`, and aims the ray with the stick.
    void AimRay(float yaw, float pitch) {
        // The pitch is applied first and the yaw then turns the result about the world's up axis,
        // so the slope stays the same for each yaw. With +z as forward, a pitch of 30 gives a
        // direction of about (0, -0.5, 0.87), and a negative pitch points upwards.
        headset.runtime.SetPose(XRNode::RightHand, {0.2f, 1.2f, 0.3f},
                                glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                                    glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
        headset.runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
        headset.Frames(3);
    }
    // Leaves the trigger down. A test that wants a second press has to release it first, because
    // placing answers to a new press and not to a held button.
    void PressTrigger() {
        headset.runtime.SetButton(XRNode::RightHand, "trigger", true);
        headset.Frames(3);
    }

    rig_test::RigWorld headset;
    TQXRVistriumManager* manager = nullptr;
    // The tests compare materials by pointer, so two separate objects are enough to tell the slots
    // apart and to notice a swapped order.
    const std::shared_ptr<engine::render::Material> paint =
        std::make_shared<engine::render::Material>("Paint");
    const std::shared_ptr<engine::render::Material> chrome =
        std::make_shared<engine::render::Material>("Chrome");
};

TEST_F(PlacementTest, TheGhostFollowsTheGroundRayAndTheTriggerPutsItDownAsItWas) {
    VistriumObject& model = Wrapper();
    VistriumObjectPlacement& placement = Placement(model);
    // Both masks are noted before placing begins, as the values that must come back at the end.
    const unsigned rayMask = Ray().raycastMask;
    const unsigned curveMask = CurveCaster().farCastMask;
    const unsigned ground = 1u << engine::layers::GROUND;
    const unsigned zidoVozo = 1u << engine::layers::ZIDO_VOZO;
    // These two guard the test itself: a ray that already met just the ground, or a mask that
    // already held the ZidoVozo layer, would let the later mask checks pass without proving
    // anything.
    ASSERT_NE(rayMask, ground);
    ASSERT_EQ((rayMask | curveMask) & zidoVozo, 0u);

    placement.ManuallyPlaceScaledModel();
    EXPECT_TRUE(placement.isPlacing);
    // Placing starts from the slot (0.6, 0.85, 0.75): x is kept, y drops to the floor and z grows
    // by 4, which gives 4.75.
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(0.6f, 0.0f, 4.75f));
    auto ghost = model.Owner().GetComponent<HighlightObject>()->ghostMat;
    ASSERT_TRUE(ghost);
    EXPECT_EQ(MaterialsOf(model), Materials(2, ghost)) << "every slot ghosted";
    // Translucent: the floor shows through it.
    EXPECT_EQ(ghost->alphaMode, engine::render::AlphaMode::Blend);
    EXPECT_LT(ghost->baseColor.a, 0.5f);
    EXPECT_FALSE(ColliderOn(model));
    EXPECT_EQ(Ray().raycastMask, ground);
    // Beginning to place narrows the ray's mask to the ground but leaves the curve caster's as it
    // was.
    EXPECT_EQ(CurveCaster().farCastMask, curveMask);
    headset.Frames(3);
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(0.6f, 0.0f, 4.75f))
        << "no ray, no move";

    AimRay(0.0f, 30.0f);
    auto hit = Ray().CurrentHitPoint();
    ASSERT_TRUE(hit);
    // The model takes x and z from the hit and has its height set to exactly 0, so a small error
    // in the hit's height cannot lift it off the floor.
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(hit->x, 0.0f, hit->z));
    AimRay(-40.0f, 20.0f);
    auto second = Ray().CurrentHitPoint();
    ASSERT_TRUE(second);
    // The two aims must land well apart, otherwise a model that had stopped following could still
    // pass the next check.
    EXPECT_GT(glm::distance(*hit, *second), 0.5f);
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(second->x, 0.0f, second->z));

    // Something else widening the ray meanwhile: a wall it meets is no ground to stand on.
    Ray().raycastMask = engine::physics::ALL_LAYERS;
    AimRay(90.0f, -10.0f);
    // Makes sure the ray really meets the wall. Without this, a ray that hit nothing would leave
    // the model in place too, and the check on its position would say nothing about walls.
    ASSERT_TRUE(Ray().CurrentHitObject());
    EXPECT_EQ(Ray().CurrentHitObject()->name, "WallEast");
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(second->x, 0.0f, second->z));
    // Back to the mask placing had set, so the same aim as before finds the floor again and gives
    // a last hit to compare with.
    Ray().raycastMask = ground;
    AimRay(-40.0f, 20.0f);
    auto last = Ray().CurrentHitPoint();
    ASSERT_TRUE(last);
    // The ZidoVozo mode switched on meanwhile: both masks come back with its layer as it left it.
    CurveCaster().farCastMask |= zidoVozo;
    Ray().raycastMask |= zidoVozo;

    PressTrigger();
    EXPECT_FALSE(placement.isPlacing);
    // Down where the ray last met the ground (the rig settles a little meanwhile), and it stays.
    const glm::vec3 placed = model.Owner().transform.Position();
    EXPECT_EQ(placed.y, 0.0f);
    EXPECT_LT(glm::distance(placed, glm::vec3(last->x, 0.0f, last->z)), 0.03f);
    // Aims elsewhere once the model is down: had placing not let go of the ray, the model would
    // jump to the new hit.
    AimRay(0.0f, 30.0f);
    EXPECT_EQ(model.Owner().transform.Position(), placed);
    EXPECT_EQ(MaterialsOf(model), Materials({paint, chrome})) << "each slot its own material";
    EXPECT_TRUE(ColliderOn(model));
    // Writing the saved mask back as a whole would drop the ZidoVozo bit added during placing, and
    // keeping the present mask would leave the ray on the ground alone. The expected value is the
    // saved mask with that one layer taken from the present one.
    EXPECT_EQ(Ray().raycastMask, rayMask | zidoVozo);
    EXPECT_EQ(CurveCaster().farCastMask, curveMask | zidoVozo);
}

// Runs the same placing once for each way of ending it without putting the model down, and
// compares what was borrowed with its state before.
TEST_F(PlacementTest, EveryWayOfEndingGivesBackWhatPlacingTook) {
    struct Case {
        const char* what;
        std::function<void(engine::World&, VistriumObject&)> end;
        bool kept;  // the model is still there to look at
    };
    const std::vector<Case> cases = {
        {"ended", [](engine::World&, VistriumObject& m) { Placement(m).EndPlacementMode(); }, true},
        {"hidden", [](engine::World&, VistriumObject& m) { m.Owner().SetActive(false); }, true},
        {"deleted", [](engine::World& world, VistriumObject& m) { world.Destroy(m.Owner()); },
         false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        VistriumObject& model = Wrapper();
        // The handle turns false when the model is destroyed. It is what tells whether the plain
        // reference may still be used after the ending.
        engine::Handle<VistriumObject> handle = &model;
        const unsigned rayMask = Ray().raycastMask;
        const unsigned curveMask = CurveCaster().farCastMask;
        Placement(model).ManuallyPlaceScaledModel();
        // Lets placing run for a frame, so that there is something under way to end.
        headset.Frame();
        entry.end(headset.world, model);
        headset.Frame();
        EXPECT_EQ(Ray().raycastMask, rayMask);
        EXPECT_EQ(CurveCaster().farCastMask, curveMask);
        // Checked before the model is touched again: in the deleted case the reference is dangling
        // from here on, and the loop moves on to the next entry.
        ASSERT_EQ(static_cast<bool>(handle), entry.kept);
        if (!entry.kept) continue;
        EXPECT_FALSE(Placement(model).isPlacing);
        EXPECT_EQ(MaterialsOf(model), Materials({paint, chrome}));
        EXPECT_TRUE(ColliderOn(model)) << "given back though its parts were switched off";
        // Ended, a trigger press puts nothing down and publishes nothing.
        model.Owner().SetActive(true);
        glm::vec3 position = model.Owner().transform.Position();
        PressTrigger();
        EXPECT_EQ(model.Owner().transform.Position(), position);
        // Released so that the next round does not begin with a held trigger, and the model is
        // destroyed so that it does not stand in the next one's way.
        headset.runtime.SetButton(XRNode::RightHand, "trigger", false);
        headset.world.Destroy(model.Owner());
        headset.Frame();
    }
}

TEST_F(PlacementTest, AHeldTriggerOrAnObjectOfNoModelPutsNothingDown) {
    VistriumObject& model = Wrapper();
    VistriumObjectPlacement& placement = Placement(model);
    // The press that asked for full size is still held when placing begins.
    headset.runtime.SetButton(XRNode::RightHand, "trigger", true);
    // Two frames with the button down before placing begins, so the press is already old by then
    // and must not count as the one that puts the model down.
    headset.Frames(2);
    placement.ManuallyPlaceScaledModel();
    headset.Frames(3);
    EXPECT_TRUE(placement.isPlacing);
    headset.runtime.SetButton(XRNode::RightHand, "trigger", false);
    headset.Frames(2);
    // After a release the same button counts again, which shows that the held press was passed
    // over and not that the trigger was ignored for good.
    PressTrigger();
    EXPECT_FALSE(placement.isPlacing);

    // Without its data the wrapper is no model of Vistrium: placing goes on.
    headset.runtime.SetButton(XRNode::RightHand, "trigger", false);
    placement.ManuallyPlaceScaledModel();
    // Destroys the VistriumObject component alone. The wrapper and its placement component live
    // on, so `placement` stays valid while `model` must not be used any more.
    headset.world.Destroy(model);
    headset.Frame();
    // Called directly, without the trigger, so the refusal has to come from PlaceObject itself.
    // Placing then goes on and the ray keeps its narrowed mask.
    placement.PlaceObject();
    EXPECT_TRUE(placement.isPlacing);
    EXPECT_EQ(Ray().raycastMask, 1u << engine::layers::GROUND);
}

// The same fixture without a rig at the start, for placing that begins before there is a
// controller to follow.
class PlacementBeforeTheRigTest : public PlacementTest {
protected:
    PlacementBeforeTheRigTest() : PlacementTest(false) {}
};

TEST_F(PlacementBeforeTheRigTest, ARigThatComesLaterIsFoundAndGetsItsMasksBack) {
    VistriumObject& model = Wrapper();
    VistriumObjectPlacement& placement = Placement(model);
    placement.ManuallyPlaceScaledModel();
    headset.Frames(2);
    EXPECT_FALSE(placement.controller);

    // Built by hand in the middle of placing, and stored in `headset` so that its helpers work on
    // this rig.
    headset.rig = BuildPlayerRig(headset.world);
    BuildRigRoom(headset.world, headset.rig);
    // Noted before the next frame, in which placing finds the controller and takes over the ray.
    const unsigned curveMask = CurveCaster().farCastMask;
    headset.Frame();
    ASSERT_TRUE(placement.controller);
    EXPECT_EQ(placement.controller->name, "RightController");
    EXPECT_EQ(Ray().raycastMask, 1u << engine::layers::GROUND);
    AimRay(0.0f, 30.0f);
    ASSERT_TRUE(Ray().CurrentHitPoint());
    EXPECT_EQ(model.Owner().transform.Position().x, Ray().CurrentHitPoint()->x);
    PressTrigger();
    EXPECT_FALSE(placement.isPlacing);
    // The ray's former mask was not noted here, so the check is that it is no longer the ground
    // alone.
    EXPECT_NE(Ray().raycastMask, 1u << engine::layers::GROUND);
    EXPECT_EQ(CurveCaster().farCastMask, curveMask);
}

TEST_F(PlacementTest, TheTrackingLoopEndsWithItsWrapper) {
    VistriumObject& model = Wrapper();
    // An object of its own and not a child of the wrapper, so it outlives the wrapper and can show
    // whether a loop still acts on it.
    auto& pedestal = headset.world.CreateObject("Pedestal");
    model.Pedestal = &pedestal;
    auto& hand = headset.world.CreateObject("Hand").AddComponent<engine::xr::XRInteractor>();
    // Taking hold of the model starts the tracking loop. The bare interactor stands in for a hand,
    // so no controller input is needed.
    ASSERT_TRUE(model.Owner().GetComponent<engine::xr::XRGrabInteractable>()->BeginSelect(hand));
    headset.Frames(2);
    ASSERT_TRUE(pedestal.ActiveSelf()) << "held on its slot";
    headset.world.Destroy(model.Owner());
    headset.Frame();
    // A loop still running would show the pedestal of a model on its slot again.
    pedestal.SetActive(false);
    headset.Frames(5);
    EXPECT_FALSE(pedestal.ActiveSelf());
}

TEST_F(PlacementTest, ALetGoModelGetsOneLastPassWhereItWasLetGo) {
    VistriumObject& model = Wrapper();
    auto& pedestal = headset.world.CreateObject("Pedestal");
    model.Pedestal = &pedestal;
    auto& grab = *model.Owner().GetComponent<engine::xr::XRGrabInteractable>();
    auto& hand = headset.world.CreateObject("Hand").AddComponent<engine::xr::XRInteractor>();
    ASSERT_TRUE(grab.BeginSelect(hand));
    headset.Frames(2);
    ASSERT_TRUE(pedestal.ActiveSelf());
    // Carried off the slot and let go before the next pass.
    model.Owner().transform.SetPosition({1.0f, 1.5f, 1.0f});
    // No frame runs between the move and the release, so the loop has not seen the new position
    // yet. If it stopped at once on release, the pedestal would stay shown for a model that is no
    // longer on it.
    ASSERT_TRUE(grab.EndSelect(hand));
    headset.Frames(3);
    EXPECT_FALSE(model.Owner().GetComponent<TQXRTrackObject>()->IsTracking());
    EXPECT_FALSE(pedestal.ActiveSelf());
    EXPECT_TRUE(model.PedestalIsHidden);
}

TEST_F(PlacementTest, UnlockingSwapsTheKnobForTheGrabAndResetPutsEverythingBack) {
    engine::World& world = headset.world;
    engine::SceneObject& holder = world.CreateObject("Holder");
    auto& knob = holder.AddComponent<engine::xr::XRKnob>();
    engine::SceneObject& child = world.CreateObject("Child", &holder);
    auto& grab = child.AddComponent<engine::xr::XRGrabInteractable>();
    grab.SetEnabled(false);
    // The pose is set before UnlockTransforms is added and has run a frame, so this is the pose
    // that ResetModel has to bring back.
    child.transform.SetPosition({1.0f, 1.0f, 1.0f});
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    child.transform.SetRotation(turned);
    child.transform.localScale = glm::vec3(0.5f);
    auto& unlock = holder.AddComponent<UnlockTransforms>();
    unlock.childModel = &child;
    headset.Frame();

    unlock.EnableGrabbing();
    EXPECT_FALSE(knob.Enabled());
    EXPECT_TRUE(grab.Enabled());
    // Position, rotation, scale and knob are each changed, so a reset that forgets one of them is
    // noticed.
    child.transform.SetPosition({3.0f, 0.0f, 2.0f});
    child.transform.SetRotation(glm::quat{1.0f, 0.0f, 0.0f, 0.0f});
    child.transform.localScale = glm::vec3(2.0f);
    knob.SetValue(0.9f);

    unlock.ResetModel();
    EXPECT_LT(glm::distance(child.transform.Position(), glm::vec3(1.0f)), 1e-5f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_GT(std::abs(glm::dot(child.transform.Rotation(), turned)), 0.99999f);
    EXPECT_EQ(child.transform.localScale, glm::vec3(0.5f));
    // The reset puts the knob at the middle of its 0 to 1 range, not at the 0.9 it was left on.
    EXPECT_FLOAT_EQ(knob.Value(), 0.5f);
    EXPECT_TRUE(knob.Enabled());
    EXPECT_FALSE(grab.Enabled());
}

TEST_F(PlacementTest, TheBottomMarkerStandsCentredOnTheModelsRootJustAboveIt) {
    // The prefab registry outlives a single test, so the marker is registered just once even when
    // the test is repeated in one process.
    if (!engine::Prefabs::Has("TestMarker")) {
        engine::Prefabs::Register(
            "TestMarker",
            [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                engine::SceneObject& marker = world.CreateObject("Marker", parent);
                engine::SceneObject& shape = world.CreateObject("Shape", &marker);
                // The shape sits 0.3 above the marker's own root, so placing the marker by its
                // root would be wrong. At unit scale the root has to end 0.28 below the model's
                // for the shape's centre to lie 0.02 above it.
                shape.transform.localPosition = {0.0f, 0.3f, 0.0f};
                shape.AddComponent<engine::render::MeshFilter>().mesh = BoxMesh(0.1f);
                shape.AddComponent<engine::render::MeshRenderer>();
                return marker;
            });
    }
    VistriumObject& model = Wrapper({0.0f, 0.85f, 0.75f});
    auto& highlight = *model.Owner().GetComponent<HighlightObject>();
    highlight.SpawnAtBottom();
    EXPECT_FALSE(highlight.spawnedObj) << "the wrapper template names no marker";

    highlight.objectToSpawn = "TestMarker";
    highlight.SpawnAtBottom();
    ASSERT_TRUE(highlight.spawnedObj);
    // The marker hangs under the wrapper's first child, and the expected height is measured from
    // that child and not from the wrapper.
    engine::SceneObject& parent = model.Owner().Child(0);
    EXPECT_EQ(highlight.spawnedObj->Parent(), &parent);
    auto bounds = HighlightObject::GetObjectBounds(*highlight.spawnedObj);
    glm::vec3 expected = parent.transform.Position() + glm::vec3(0.0f, 0.02f, 0.0f);
    EXPECT_LT(glm::distance(bounds.center, expected), 1e-5f);
}

}  // namespace
