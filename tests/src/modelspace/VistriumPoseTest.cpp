// Poses of the room and the wrapper's own behaviours, without a room: what a received pose may
// hold, how it is applied, which model a name means, and the tracking loop's pedestal and the
// highlight while a hand holds the model.

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"
#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRTrackObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/modelspace/vistrium/UI_VistriumImportModel.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/xr/MeshOutline.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRInteractor.h"
#include "engine/xr/XRKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(VistriumPoseTest, AReceivedPoseIsRefusedWhenNoModelCouldTakeIt) {
    struct Case {
        // Each case spoils one field and leaves the rest usable, so a pose that gets through
        // points to the one check that let it pass.
        const char* what;
        // Empty for a name that was never set, which is a different input from a name set to an
        // empty string. Both must be refused.
        std::optional<std::string> name;
        glm::vec3 position;
        glm::quat rotation;  // w, x, y, z
        glm::vec3 scale;
        float knob;
    };
    const glm::quat unit{1.0f, 0.0f, 0.0f, 0.0f};
    // The last rotations are finite but too short to be given unit length: dividing by a length of
    // zero gives no direction at all, and 1e-5 is already refused as well.
    const std::vector<Case> cases = {
        {"no name", std::nullopt, {0, 0, 0}, unit, {1, 1, 1}, 0.5f},
        {"empty name", "", {0, 0, 0}, unit, {1, 1, 1}, 0.5f},
        {"NaN position", "Engine", {NaN, 0, 0}, unit, {1, 1, 1}, 0.5f},
        {"infinite scale", "Engine", {0, 0, 0}, unit, {1, INF, 1}, 0.5f},
        {"NaN rotation", "Engine", {0, 0, 0}, {NaN, 0, 0, 0}, {1, 1, 1}, 0.5f},
        {"zero rotation", "Engine", {0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1}, 0.5f},
        {"tiny rotation", "Engine", {0, 0, 0}, {1e-5f, 0, 0, 0}, {1, 1, 1}, 0.5f},
        {"NaN knob", "Engine", {0, 0, 0}, unit, {1, 1, 1}, NaN},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        TQXRVistriumObjectTrackerModel model;
        if (entry.name) model.nameInScene.Set(*entry.name);
        model.position.Set(entry.position);
        model.rotation.Set(entry.rotation);
        model.scale.Set(entry.scale);
        model.knobRotation.Set(entry.knob);
        EXPECT_FALSE(TQXRVistriumObjectTracker::ReadPose(model));
    }

    // A usable pose comes out with a unit rotation and its knob within 0..1.
    TQXRVistriumObjectTrackerModel model;
    model.nameInScene.Set("Engine");
    // The components are in the order w, x, y, z, so this is a y of 3 and a length of 3. Divided
    // by its length it becomes y = 1, a half turn about the up axis.
    model.rotation.Set(glm::quat{0.0f, 0.0f, 3.0f, 0.0f});
    model.scale.Set({2.0f, 2.0f, 2.0f});
    // Out of range but finite, so it is clamped and not refused: 7 becomes 1, and the -3 further
    // down becomes 0. A NaN has no nearest value in the range, which is why it is refused above.
    model.knobRotation.Set(7.0f);
    auto pose = TQXRVistriumObjectTracker::ReadPose(model);
    ASSERT_TRUE(pose) << pose.ErrorText();
    EXPECT_FLOAT_EQ(pose->rotation.y, 1.0f);
    EXPECT_FLOAT_EQ(pose->knobRotation, 1.0f);
    model.knobRotation.Set(-3.0f);
    EXPECT_FLOAT_EQ(TQXRVistriumObjectTracker::ReadPose(model)->knobRotation, 0.0f);
}

// Fixture for the wrapper's behaviours with a bare world, manager, tracker and one interactor as
// the hand. Time passes just when a test steps the world.
class VistriumWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterVistriumPrefabs();
        manager = &world.CreateObject("Manager").AddComponent<TQXRVistriumManager>();
        TQXRVistriumManager::SetInstance(manager);
        tracker = &world.CreateObject("Tracker").AddComponent<TQXRVistriumObjectTracker>();
        // A plain interactor on an object of its own; the tests call BeginHover, BeginSelect and
        // their counterparts with it directly, so no pose or button is involved.
        hand = &world.CreateObject("Hand").AddComponent<engine::xr::XRInteractor>();
    }
    void TearDown() override { TQXRVistriumManager::SetInstance(nullptr); }

    // A wrapper from the template, standing on a pedestal at `slot` and shown there.
    VistriumObject& Wrapper(const std::string& name, glm::vec3 slot = {0.6f, 0.85f, 0.75f}) {
        engine::SceneObject* object = engine::Prefabs::Instantiate(world, "Vistrium_Wrapper");
        object->name = name;
        engine::SceneObject& part = world.CreateObject("Part", object);
        auto& renderer = part.AddComponent<engine::render::MeshRenderer>();
        // Two different materials, so that a restore which mixes up the slots or fills both with
        // one material is noticed.
        renderer.materials = {std::make_shared<engine::render::Material>("Paint"),
                              std::make_shared<engine::render::Material>("Chrome")};
        auto& model = object->AddComponent<VistriumObject>();
        // Not a child of the wrapper, so moving or hiding the model does not touch it. The tests
        // look at whether it is active, not at where it stands.
        model.Pedestal = &world.CreateObject(name + " Pedestal");
        manager->GetModels().push_back(&model);
        // Set before the wrapper is switched on and the first step runs, because the tracking
        // component takes its starting position then and later compares the model with it.
        object->transform.SetPosition(slot);
        object->SetActive(true);
        world.Step(1.0 / 60.0);
        return model;
    }

    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) world.Step(1.0 / 60.0);
    }

    // Has to stay declared before `world`, which is constructed from it: members are initialised
    // in the order of their declaration.
    engine::ManualClock clock;
    engine::World world{clock};
    TQXRVistriumManager* manager = nullptr;
    TQXRVistriumObjectTracker* tracker = nullptr;
    engine::xr::XRInteractor* hand = nullptr;
};

TEST_F(VistriumWrapperTest, ARoomNameMeansTheExactModelFirstAndOnlyThenOneThatContainsIt) {
    // The longer name is entered first on purpose. A search that took the first model containing
    // "Engine" would still return this one after the exact match has been added.
    VistriumObject& block = Wrapper("Engine Block");
    EXPECT_EQ(manager->FindVistriumObject("Engine"), &block) << "contained, no exact name";
    VistriumObject& engineModel = Wrapper("Engine");
    EXPECT_EQ(manager->FindVistriumObject("Engine"), &engineModel);
    EXPECT_EQ(manager->FindVistriumObject("Engine Block"), &block);
    // An empty text is contained in any name, so without a check of its own it would find the
    // first model in the list.
    EXPECT_EQ(manager->FindVistriumObject(""), nullptr);
    EXPECT_EQ(manager->FindVistriumObject("Pump"), nullptr);
}

TEST_F(VistriumWrapperTest, AnAppliedPoseMovesTheModelAndItsPedestalFollowsPassthrough) {
    struct Case {
        bool showPedestal;
        bool passThroughON;
        bool pedestalShown;
    };
    // The pedestal is shown just when the pose asks for it and passthrough is off, which is one of
    // the four combinations.
    const std::vector<Case> cases = {
        {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    // One model goes through the cases in turn, so the pedestal is also seen changing from shown
    // to hidden and each pose is applied over the one before.
    VistriumObject& model = Wrapper("Engine");
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.showPedestal << entry.passThroughON);
        TQXRVistriumObjectTracker::Pose pose;
        pose.nameInScene = "Engine";
        pose.position = {1.0f, 2.0f, 3.0f};
        pose.rotation = glm::quat{0.0f, 0.0f, 1.0f, 0.0f};
        pose.scale = {0.5f, 0.5f, 0.5f};
        pose.knobRotation = 0.25f;
        pose.showPedestal = entry.showPedestal;
        // Passthrough is handed in as an argument and the manager's own flag is left alone here.
        TQXRVistriumObjectTracker::ApplyPose(pose, model, entry.passThroughON);
        EXPECT_EQ(model.Owner().transform.Position(), pose.position);
        EXPECT_GT(std::abs(glm::dot(model.Owner().transform.Rotation(), pose.rotation)), 0.9999f);
        EXPECT_EQ(model.Owner().transform.localScale, pose.scale);
        EXPECT_FLOAT_EQ(model.Owner().GetComponent<engine::xr::XRKnob>()->Value(), 0.25f);
        EXPECT_EQ(model.Pedestal->ActiveSelf(), entry.pedestalShown);
        // The flag has to agree with the pedestal's active state after each pose, since other code
        // can read the one without looking at the other.
        EXPECT_EQ(model.PedestalIsHidden, !entry.pedestalShown);
    }
}

// Slots are taken on each headset on its own: a pose that puts the model back on its pedestal
// (a reset, a held model back at its start) puts it on this headset's slot for it, while a pose
// off the pedestal is taken as it is.
TEST_F(VistriumWrapperTest, APoseBackOnThePedestalPutsTheModelOnItsOwnSlot) {
    VistriumObject& model = Wrapper("Engine", {0.0f, 0.85f, 0.75f});
    const glm::vec3 ownSlot{0.0f, 0.85f, 0.75f};
    TQXRVistriumObjectTracker::Pose pose;
    pose.nameInScene = "Engine";
    // Differs from this headset's slot in x alone, -0.6 against 0, so the position shows which of
    // the two was used.
    pose.position = {-0.6f, 0.85f, 0.75f};  // the publisher's slot
    pose.rotation = glm::quat{0.0f, 0.0f, 1.0f, 0.0f};
    pose.scale = {0.7f, 0.7f, 0.7f};
    pose.knobRotation = 0.5f;
    pose.showPedestal = true;
    TQXRVistriumObjectTracker::ApplyPose(pose, model, false, ownSlot);
    EXPECT_EQ(model.Owner().transform.Position(), ownSlot);
    // The slot replaces the position only; rotation and scale still come from the pose.
    EXPECT_GT(std::abs(glm::dot(model.Owner().transform.Rotation(), pose.rotation)), 0.9999f);
    EXPECT_EQ(model.Owner().transform.localScale, pose.scale);
    EXPECT_TRUE(model.Pedestal->ActiveSelf());

    pose.showPedestal = false;
    pose.position = {1.0f, 1.5f, 2.0f};
    // The same slot is passed again but must not be used: with the pedestal off in the pose, the
    // position is taken as received.
    TQXRVistriumObjectTracker::ApplyPose(pose, model, false, ownSlot);
    EXPECT_EQ(model.Owner().transform.Position(), pose.position);
    EXPECT_FALSE(model.Pedestal->ActiveSelf());

    // A model that took no slot here goes where the pose says.
    pose.showPedestal = true;
    // Without the last argument there is no slot to put the model on, so even a pose that shows
    // the pedestal keeps its own position.
    TQXRVistriumObjectTracker::ApplyPose(pose, model, false);
    EXPECT_EQ(model.Owner().transform.Position(), pose.position);
}

// A box mesh `size` on each side, centred on its object.
std::shared_ptr<engine::render::Mesh> BoxMesh(glm::vec3 size) {
    // The sizes are whole edges and are halved here, so 0.5 gives corners at -0.25 and +0.25. The
    // low bits of the corner number choose the side on x, y and z: corner 6 is binary 110 and lies
    // at -x, +y, +z.
    auto mesh = std::make_shared<engine::render::Mesh>();
    for (int corner = 0; corner < 8; ++corner) {
        mesh->positions.push_back({corner & 1 ? size.x / 2 : -size.x / 2,
                                   corner & 2 ? size.y / 2 : -size.y / 2,
                                   corner & 4 ? size.z / 2 : -size.z / 2});
    }
    mesh->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};
    mesh->subMeshes.push_back({0, static_cast<std::uint32_t>(mesh->indices.size())});
    mesh->RecalculateBounds();
    return mesh;
}

// A wrapper from the template holding one box part of `size`, inactive and in the model list, as
// the import leaves it; no part at all for a size of zero.
VistriumObject& ImportedWrapper(engine::World& world, TQXRVistriumManager& manager,
                                const std::string& name, glm::vec3 size) {
    engine::SceneObject* object = engine::Prefabs::Instantiate(world, "Vistrium_Wrapper");
    object->name = name;
    // Without the part the wrapper has no mesh of its own to measure, which is the input for the
    // failing placement. No collider is added in either case; a test that wants one adds it
    // itself.
    if (size != glm::vec3(0.0f)) {
        engine::SceneObject& part = world.CreateObject("Part", object);
        part.AddComponent<engine::render::MeshFilter>().mesh = BoxMesh(size);
        part.AddComponent<engine::render::MeshRenderer>();
    }
    auto& model = object->AddComponent<VistriumObject>();
    manager.GetModels().push_back(&model);
    // Left switched off, so a test that finds the model active afterwards knows that the placing
    // call did it.
    object->SetActive(false);
    return model;
}

TEST_F(VistriumWrapperTest, AModelThatCannotBePlacedSaysWhyAndStandsWhereItIs) {
    engine::LogCapture capture;
    VistriumObject& model = ImportedWrapper(world, *manager, "Empty", glm::vec3(0.0f));
    // Measuring fails, yet the model is switched on: a failed placement must not leave the import
    // invisible. It gets no spot in the grid but keeps its entry in the list.
    manager->ConfigureWrapper(model, {}, ZidoVozo::No);
    EXPECT_TRUE(
        capture.Contains("Vistrium could not place the model: the model has no renderer to measure",
                         engine::LogLevel::Error))
        << capture.Text();
    EXPECT_TRUE(model.Owner().ActiveSelf());
    EXPECT_FALSE(manager->SpawnGrid().SpawnPositionOf(model));
    EXPECT_EQ(manager->GetModels().size(), 1u) << "it stays in the list";
}

// The older placement, which no flow uses: on the table with a pedestal up to 0.85 m tall, else on
// the floor; clear of the models before it; nothing for a footprint over 6 m.
TEST_F(VistriumWrapperTest, TheOlderPlacementStandsAModelOnTheTableOrTheFloorClearOfTheOthers) {
    engine::LogCapture capture;
    Frames(1);  // the manager's first frame names the pedestal template
    VistriumObject& first = ImportedWrapper(world, *manager, "First", glm::vec3(0.5f));
    // The box is 0.5 m tall and within the 0.85 m limit, so it goes on the table. It comes without
    // a collider, which the placement has to add before it can log the two sizes.
    manager->ConfigureSpawn(first, {});
    EXPECT_TRUE(capture.Contains("No colliders, adding one", engine::LogLevel::Info));
    EXPECT_TRUE(
        capture.Contains("Collider size: (0.50, 0.50, 0.50) - Renderer size: (0.50, "
                         "0.50, 0.50) - MaxRendZ: 0.25"))
        << capture.Text();
    EXPECT_EQ(first.Owner().transform.Position(), glm::vec3(0.0f, 0.85f, 0.75f));
    ASSERT_TRUE(first.Pedestal);
    // The pedestal shares the model's x and z and stands on the floor beneath it.
    EXPECT_EQ(first.Pedestal->transform.Position(), glm::vec3(0.0f, 0.0f, 0.75f));
    EXPECT_EQ(first.ObjectName, "First");

    // At 1.2 m it is over the table's limit and goes on the floor. Its first choice has the same x
    // and z as the model before it, so it has to be moved.
    VistriumObject& tall = ImportedWrapper(world, *manager, "Tall", {0.5f, 1.2f, 0.5f});
    // Cleared before each placement so that a match can come just from the model being placed.
    capture.Clear();
    manager->ConfigureSpawn(tall, {});
    EXPECT_FALSE(tall.Pedestal) << "too tall for the table";
    glm::vec3 spot = tall.Owner().transform.Position();
    EXPECT_EQ(spot.y, 0.0f);
    EXPECT_TRUE(capture.Contains("Spawn position changed from (0.00, 0.00, 0.75) to"))
        << capture.Text();
    EXPECT_TRUE(capture.Contains("Adjusted Radius: 0.80"));

    // Its 7 m width is over the 6 m limit although depth and height would do, so one side that is
    // too long is enough to refuse it.
    VistriumObject& wide = ImportedWrapper(world, *manager, "Wide", {7.0f, 0.2f, 1.0f});
    capture.Clear();
    manager->ConfigureSpawn(wide, {});
    EXPECT_TRUE(capture.Contains("wider or deeper than 6 m", engine::LogLevel::Warning));
    EXPECT_FALSE(manager->SpawnGrid().SpawnPositionOf(wide));
    // The name is given on the way to a successful placement, as the first model shows. A refused
    // model ends before that and keeps it empty.
    EXPECT_EQ(wide.ObjectName, "");
}

// The import dialog's choice, which no flow offers: scaled down onto the table, or original size.
TEST_F(VistriumWrapperTest, TheImportChoicePlacesTheModelByTheButtonPressed) {
    Frames(1);
    engine::SceneObject& dialogObject = world.CreateObject("ImportDialog");
    auto& dialog = dialogObject.AddComponent<UI_VistriumImportModel>();
    dialog.importScaledDown =
        &world.CreateObject("ScaledDown", &dialogObject).AddComponent<engine::ui::Button>();
    dialog.importOriginal =
        &world.CreateObject("Original", &dialogObject).AddComponent<engine::ui::Button>();
    // Hidden at the start, so that finding it active later shows the routine opened it.
    dialogObject.SetActive(false);
    manager->import = &dialog;

    // A 2 m cube, with the same 2 passed to the routine as the model's size.
    VistriumObject& scaled = ImportedWrapper(world, *manager, "Scaled", glm::vec3(2.0f));
    scaled.Owner().AddComponent<engine::physics::BoxCollider>();
    engine::RoutineId choosing =
        manager->StartRoutine(manager->ImportScaleChoice(&scaled, {}, 2.0f));
    Frames(2);
    EXPECT_TRUE(dialogObject.ActiveSelf());
    // The routine must not go on by itself: after two frames without a click it is still waiting
    // with the dialog open.
    EXPECT_TRUE(manager->IsRoutineRunning(choosing)) << "waits for a button";
    // The click is taken up by the waiting routine on a following frame, hence the frames before
    // the checks.
    ASSERT_TRUE(dialog.importScaledDown->Click());
    Frames(2);
    EXPECT_FALSE(manager->IsRoutineRunning(choosing));
    EXPECT_FALSE(dialogObject.ActiveSelf());
    // A quarter of the size turns the 2 m cube into one of 0.5 m, which fits on the table with a
    // pedestal.
    EXPECT_EQ(scaled.Owner().transform.localScale, glm::vec3(0.25f));
    EXPECT_FLOAT_EQ(scaled.Owner().transform.Position().y, 0.85f);
    ASSERT_TRUE(scaled.Pedestal);
    EXPECT_TRUE(manager->SpawnGrid().SpawnPositionOf(scaled));

    VistriumObject& original = ImportedWrapper(world, *manager, "Original", glm::vec3(2.0f));
    choosing = manager->StartRoutine(manager->ImportScaleChoice(&original, {}, 2.0f));
    // The routine needs a frame to open the dialog and wait for the choice before a button is
    // clicked.
    Frames(1);
    ASSERT_TRUE(dialog.importOriginal->Click());
    Frames(2);
    EXPECT_FALSE(manager->IsRoutineRunning(choosing));
    EXPECT_EQ(original.Owner().transform.localScale, glm::vec3(1.0f));
    // The same 2 m cube at its original size is too tall for the table, so it stands on the floor
    // without a pedestal.
    EXPECT_EQ(original.Owner().transform.Position().y, 0.0f);
    EXPECT_FALSE(original.Pedestal);
    std::optional<glm::vec3> taken = manager->SpawnGrid().SpawnPositionOf(original);
    ASSERT_TRUE(taken);
    EXPECT_EQ(original.Owner().transform.Position(), *taken);
    // Its spot keeps clear of the scaled model's.
    glm::vec3 apart = *taken - *manager->SpawnGrid().SpawnPositionOf(scaled);
    // The distance is measured on the floor plan, from x and z. The heights of 0.85 and 0 are left
    // out, as they would make the two models seem further apart than they are.
    EXPECT_GE(glm::length(glm::vec2(apart.x, apart.z)), 2.0f);
}

// The loop shows the pedestal only while the model stands on its slot, and ends on release.
TEST_F(VistriumWrapperTest, HoldingTheModelTracksItsPedestalUntilReleased) {
    VistriumObject& model = Wrapper("Engine");
    auto& grab = *model.Owner().GetComponent<engine::xr::XRGrabInteractable>();
    auto& track = *model.Owner().GetComponent<TQXRTrackObject>();
    EXPECT_EQ(track.startingPosition, glm::vec3(0.6f, 0.85f, 0.75f)) << "taken on the slot";

    ASSERT_TRUE(grab.BeginSelect(*hand));
    // Tracking is on as soon as the selection begins, before any frame has run. The loop's effect
    // on the pedestal is looked at after some frames.
    EXPECT_TRUE(track.IsTracking());
    Frames(2);
    EXPECT_TRUE(model.Pedestal->ActiveSelf());
    EXPECT_FALSE(model.PedestalIsHidden);

    // Raised by 0.35 m straight up, with x and z unchanged, so height alone is enough to count as
    // off the slot.
    model.Owner().transform.SetPosition({0.6f, 1.2f, 0.75f});
    Frames(3);
    EXPECT_FALSE(model.Pedestal->ActiveSelf());
    EXPECT_TRUE(model.PedestalIsHidden);

    // Back on the slot, but passthrough keeps every pedestal hidden.
    model.Owner().transform.SetPosition({0.6f, 0.85f, 0.75f});
    // Switched while the loop is running: it has to read the flag on each pass, not once when the
    // model is picked up.
    manager->PassThroughON = true;
    Frames(3);
    EXPECT_FALSE(model.Pedestal->ActiveSelf());
    EXPECT_TRUE(model.PedestalIsHidden);
    manager->PassThroughON = false;
    Frames(3);
    EXPECT_TRUE(model.Pedestal->ActiveSelf());

    ASSERT_TRUE(grab.EndSelect(*hand));
    // The loop makes one last pass after the release, so a few frames go by before it is expected
    // to have ended.
    Frames(3);
    EXPECT_FALSE(track.IsTracking());
    // The loop has ended: a move now leaves the pedestal alone.
    model.Owner().transform.SetPosition({0.0f, 2.0f, 0.0f});
    Frames(3);
    // A loop that was still running would have hidden the pedestal, since the model is now far
    // from its slot.
    EXPECT_TRUE(model.Pedestal->ActiveSelf());
}

TEST_F(VistriumWrapperTest, TheOutlineNeverShowsWhileGrabbedAndGhostingRestoresEachList) {
    VistriumObject& model = Wrapper("Engine");
    auto& grab = *model.Owner().GetComponent<engine::xr::XRGrabInteractable>();
    auto& outline = *model.Owner().GetComponent<engine::xr::MeshOutline>();
    auto& highlight = *model.Owner().GetComponent<HighlightObject>();
    EXPECT_FALSE(outline.IsShown());
    ASSERT_TRUE(grab.BeginHover(*hand));
    EXPECT_TRUE(outline.IsShown());
    ASSERT_TRUE(grab.BeginSelect(*hand));
    EXPECT_FALSE(outline.IsShown());
    // Hovering again while grabbed shows nothing; released, it stays off until the next hover.
    ASSERT_TRUE(grab.EndHover(*hand));
    ASSERT_TRUE(grab.BeginHover(*hand));
    EXPECT_FALSE(outline.IsShown());
    ASSERT_TRUE(grab.EndSelect(*hand));
    // The hand is still hovering at this point, but letting go does not bring the outline back by
    // itself; that takes the new hover below.
    EXPECT_FALSE(outline.IsShown());
    ASSERT_TRUE(grab.EndHover(*hand));
    ASSERT_TRUE(grab.BeginHover(*hand));
    EXPECT_TRUE(outline.IsShown());

    auto& renderer = *model.Owner().GetComponentInChildren<engine::render::MeshRenderer>();
    // A copy of the list and not a reference to it, since ghosting changes the renderer's own
    // list.
    const auto original = renderer.materials;
    ASSERT_TRUE(highlight.ghostMat);
    highlight.ChangeMaterialToGhost();
    EXPECT_EQ(renderer.materials, decltype(original)(2, highlight.ghostMat));
    // Ghosting a second time must not save the list again: it holds the ghost in both slots by
    // now, and the restore would then bring back ghosts instead of the two materials.
    highlight.ChangeMaterialToGhost();
    highlight.RestoreOriginalMaterial();
    EXPECT_EQ(renderer.materials, original) << "each slot its own material, twice ghosted";
    EXPECT_FALSE(highlight.AreMaterialsHighlighted);
}

}  // namespace
