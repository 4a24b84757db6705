// The scene outliner's rows on a real panel and real model wrappers, without a room: what each
// kind of object's row offers, hiding and the pop-in, full size with its pedestal, reset and
// delete. The pipeline's part is recorded by the fixture.

#include "src/modelspace/objects/OutlinerPrefabs.h"
#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/gltf/AnimationClip.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Type = VistriumObject::ObjectType;

constexpr double FRAME = 1.0 / 20.0;

// Each test gets a fresh world with one outliner in it. The row's hooks into the pipeline are
// static, shared by all rows, so the fixture fills them in before a test and empties them after
// it; the counters and lists below hold what the hooks were told.
class SceneOutlinerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterVistriumPrefabs();
        outliner = BuildSceneOutliner(world).GetComponent<UI_SceneOutliner>();
        // A reference, not a copy: the assignments below change the static hooks that the rows
        // call.
        UI_SceneObject::Pipeline& pipeline = UI_SceneObject::pipeline;
        pipeline.passThroughOn = [this] { return passThroughOn; };
        // Only the address is kept. It serves to tell which model was named and must not be
        // followed once the model is destroyed.
        pipeline.deleteModel = [this](VistriumObject& model) { deleted.push_back(&model); };
        // The position is copied at the moment of the call, so a test can tell whether the pose
        // was put back before or after it was published.
        pipeline.publishPose = [this](VistriumObject& model) {
            published.push_back(model.Owner().transform.Position());
        };
        // Placing shows the model, as the real placement does.
        pipeline.startPlacement = [this](VistriumObject& model) {
            model.Owner().SetActive(true);
            ++placementsStarted;
        };
        pipeline.endPlacement = [this](VistriumObject&) { ++placementsEnded; };
        pipeline.configureAnimations = [this](UI_SceneObject&, const UI_SceneObject::Clips& clips,
                                              engine::gltf::Animation* animation) {
            // Only the number of clips is kept, one entry per call, so an empty list means that
            // the hook was never called.
            configuredClips.push_back(clips.size());
            configuredAnimation = animation;
        };
        pipeline.resetAnimations = [this](UI_SceneObject&) { ++animationResets; };
        world.Step(FRAME);
    }
    // The hooks capture this fixture, so they are emptied before it goes; otherwise a later call
    // would reach a destroyed object.
    void TearDown() override { UI_SceneObject::pipeline = {}; }

    // A wrapper as the pipeline hands it over: on its slot at its tabletop scale, still hidden,
    // knob, grab and transformer off, its pedestal below it.
    VistriumObject& Model(const std::string& name, float scale = 0.3f,
                          glm::vec3 slot = {-0.6f, 0.85f, 0.75f}) {
        engine::SceneObject& object = *engine::Prefabs::Instantiate(world, "Vistrium_Wrapper");
        object.name = name;
        object.AddComponent<engine::gltf::Animation>();
        for (auto* part : std::vector<engine::Component*>{
                 object.GetComponent<engine::xr::XRKnob>(),
                 object.GetComponent<engine::xr::XRGrabInteractable>(),
                 object.GetComponent<engine::xr::XRGeneralGrabTransformer>()})
            part->SetEnabled(false);
        // The object type is left at its default, and the tests count on that being MODEL. Only
        // Window() sets a type.
        auto& model = object.AddComponent<VistriumObject>();
        model.ObjectName = name;
        object.transform.SetPosition(slot);
        object.transform.localScale = glm::vec3(scale);
        // The same value as the transform's scale. The transform's scale changes during full size
        // and pop-ins, while this one keeps the tabletop size that the model has to come back to.
        model.ObjectScale = glm::vec3(scale);
        engine::SceneObject& pedestal = world.CreateObject(name + " Pedestal");
        // Directly under the slot, on the floor: a model at height 0.85 gets its pedestal at
        // height 0 with the same x and z.
        pedestal.transform.SetPosition({slot.x, 0.0f, slot.z});
        model.Pedestal = &pedestal;
        return model;
    }

    // Unlike a model, a window has neither pedestal, knob nor transformer, and it keeps the
    // default scale. Its row is added with no clip list at all, which differs from the empty list
    // of a model without animations.
    VistriumObject& Window(const std::string& name, Type type) {
        engine::SceneObject& object = world.CreateObject(name);
        object.transform.SetPosition({0.0f, 1.5f, 1.2f});
        object.AddComponent<engine::xr::XRGrabInteractable>();
        auto& window = object.AddComponent<VistriumObject>();
        window.ObjectName = name;
        window.SceneObjectType = type;
        return window;
    }

    // Adds the row and reveals the model as the pipeline does (at once, here).
    UI_SceneObject& Row(VistriumObject& object,
                        std::optional<UI_SceneOutliner::Clips> clips = UI_SceneOutliner::Clips{}) {
        // The row is added while a model is still hidden, and the object is activated only
        // afterwards. What the row remembers as the starting pose is therefore the slot and scale
        // set by Model() or Window().
        UI_SceneObject* row = UI_SceneOutliner::AddSceneObject(object, std::move(clips));
        EXPECT_NE(row, nullptr);
        object.Owner().SetActive(true);
        world.Step(FRAME);
        return *row;
    }

    // Runs whole frames until the given time is covered, so 0.12 s would take three. The small
    // tolerance keeps rounding in the repeated sum of 0.05 from adding one frame too many, which
    // would matter to the checks close to the end of the pop-in's wait.
    void Seconds(double seconds) {
        for (double passed = 0.0; passed < seconds - 1e-9; passed += FRAME) world.Step(FRAME);
    }

    // Answers false for a component that is off, for one the object does not have and for an
    // unknown part name. The names understood are "knob", "grab" and "transformer".
    static bool Enabled(const VistriumObject& object, const char* part) {
        const engine::SceneObject& owner = object.Owner();
        engine::Component* component = nullptr;
        if (std::string(part) == "knob") component = owner.GetComponent<engine::xr::XRKnob>();
        if (std::string(part) == "grab")
            component = owner.GetComponent<engine::xr::XRGrabInteractable>();
        if (std::string(part) == "transformer")
            component = owner.GetComponent<engine::xr::XRGeneralGrabTransformer>();
        return component && component->Enabled();
    }

    // Reads the sprite actually shown on the toggle's "Icon" child, not the row's own state, so
    // the tests can compare the two. An image without a sprite gives an empty name.
    static std::string IconOf(const UI_SceneObject& row) {
        auto* image =
            row.objectVisabilityToggle->FindChild("Icon")->GetComponent<engine::ui::Image>();
        return image->sprite ? image->sprite->Name() : "";
    }

    // Switches the toggle itself instead of calling the row, so the row's reaction to its toggle
    // is tested too.
    static void SetVisible(UI_SceneObject& row, bool on) {
        row.objectVisabilityToggle->GetComponent<engine::ui::Toggle>()->SetIsOn(on);
    }

    // Declared before the world because members are initialised in order of declaration and the
    // world is built from this clock.
    engine::ManualClock clock;
    engine::World world{clock};
    UI_SceneOutliner* outliner = nullptr;
    // The hook reads this at each call, so a test may change it at any time after SetUp.
    bool passThroughOn = false;
    std::vector<VistriumObject*> deleted;
    std::vector<glm::vec3> published;
    int placementsStarted = 0;
    int placementsEnded = 0;
    std::vector<std::size_t> configuredClips;
    engine::gltf::Animation* configuredAnimation = nullptr;
    int animationResets = 0;
};

TEST_F(SceneOutlinerTest, EachKindOfObjectGetsTheRowItCanUse) {
    struct Case {
        const char* name;
        Type type;
        float scale;
        int clips;  // -1: none given, as a window passes
        const char* icon;
        bool expand;
        bool scaleControls;
        bool freeTransform;
    };
    // Bolt differs from Valve only in scale: at 1.0 it already has its full size, so it gets no
    // scale controls. Photo shows that a scale below 1 does not bring them to a window.
    const std::vector<Case> cases = {
        {"Pump", Type::MODEL, 0.3f, 2, "Outliner_Model", true, true, true},
        {"Valve", Type::MODEL, 0.3f, 0, "Outliner_Model", true, true, true},
        {"Bolt", Type::MODEL, 1.0f, 0, "Outliner_Model", true, false, true},
        {"Film", Type::VIDEO, 1.0f, -1, "Outliner_Video", false, false, false},
        {"Song", Type::AUDIO, 1.0f, -1, "Outliner_Audio", false, false, false},
        {"Photo", Type::IMAGE, 0.5f, -1, "Outliner_Image", false, false, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        configuredClips.clear();
        VistriumObject& object = entry.type == Type::MODEL ? Model(entry.name, entry.scale)
                                                           : Window(entry.name, entry.type);
        // Window() sets no object scale, so the table's value is put in here, before the row is
        // added. For Photo this leaves the transform at 1.0 and the object scale at 0.5.
        object.ObjectScale = glm::vec3(entry.scale);
        std::optional<UI_SceneOutliner::Clips> clips;
        // A count of -1 leaves the optional empty, 0 gives a list without clips and 2 a list of
        // two. The row must take the first two cases without configuring animations.
        if (entry.clips >= 0) {
            clips.emplace();
            for (int clip = 0; clip < entry.clips; ++clip)
                clips->push_back(std::make_shared<engine::gltf::AnimationClip>());
        }
        UI_SceneObject& row = Row(object, clips);
        EXPECT_EQ(outliner->sceneObjects.back().Get(), &row);
        EXPECT_EQ(row.sceneObject(), &object);
        EXPECT_EQ(row.objectType->sprite->Name(), entry.icon);
        EXPECT_EQ(row.objectName->text, entry.name);
        EXPECT_EQ(row.expandButton->ActiveSelf(), entry.expand);
        EXPECT_EQ(row.scaleGroup->ActiveSelf(), entry.scaleControls);
        EXPECT_EQ(row.FreeTransformOn(), entry.freeTransform);
        EXPECT_EQ(row.freeTransformButtonOn->ActiveSelf(), entry.freeTransform);
        EXPECT_TRUE(row.IsVisible());
        EXPECT_EQ(IconOf(row), "Outliner_VisibilityOn");
        // A model's row starts in free transform: grab and transformer, which Model() switched
        // off, must now be on, and the knob must stay off.
        if (entry.type == Type::MODEL) {
            EXPECT_FALSE(Enabled(object, "knob"));
            EXPECT_TRUE(Enabled(object, "grab"));
            EXPECT_TRUE(Enabled(object, "transformer"));
            EXPECT_EQ(row.objectStartingScale, glm::vec3(entry.scale));
        }
        // One call with two clips is expected for Pump and no call for the others. The 2 is
        // written out here, so a case with another positive count needs this line changed as well.
        EXPECT_EQ(configuredClips,
                  entry.clips > 0 ? std::vector<std::size_t>{2u} : std::vector<std::size_t>{});
        if (entry.clips > 0) {
            EXPECT_EQ(configuredAnimation, object.Owner().GetComponent<engine::gltf::Animation>());
        }
    }
    // Rows stand one under another, in the order they came.
    ASSERT_EQ(outliner->sceneObjects.size(), cases.size());
    EXPECT_EQ(outliner->sceneObjects[0]->Owner().name, "SceneObject_1");
    EXPECT_GT(outliner->sceneObjects[0]->Owner().transform.Position().y,
              outliner->sceneObjects[1]->Owner().transform.Position().y);

    // A name from the platform cannot open a rich-text tag.
    UI_SceneObject& tagged = Row(Model("<b>Pump</b>"));
    // Each opening bracket is wrapped in a noparse pair of its own and closing brackets stay as
    // they are. The name has two opening brackets, in <b> and </b>, hence two pairs.
    EXPECT_EQ(tagged.objectName->text, "<noparse><</noparse>b>Pump<noparse><</noparse>/b>");
    EXPECT_EQ(tagged.objectName->PlainText(), "<b>Pump</b>");
}

TEST_F(SceneOutlinerTest, WithoutAnOutlinerAndForUnknownRowsNothingChangesButTheLog) {
    engine::LogCapture log;
    // The fixture's world does have an outliner, so the model is put in a second world without
    // one: the search for an outliner has to stay within the object's own world.
    engine::World other{clock};
    engine::SceneObject& loose = other.CreateObject("Loose");
    auto& model = loose.AddComponent<VistriumObject>();
    model.ObjectName = "Loose";
    EXPECT_EQ(UI_SceneOutliner::AddSceneObject(model, UI_SceneOutliner::Clips{}), nullptr);
    EXPECT_TRUE(log.Contains("\"Loose\" gets no row", engine::LogLevel::Warning));

    // A real row is in the list, so the two refused deletions below can be shown to leave it
    // alone.
    UI_SceneObject& row = Row(Model("Pump"));
    UI_SceneOutliner::DeleteSceneObject(nullptr);
    EXPECT_TRUE(
        log.Contains("DeleteSceneObject called with a null reference.", engine::LogLevel::Warning));
    // A live object that belongs to the outliner but is not one of its rows.
    UI_SceneOutliner::DeleteSceneObject(outliner->objectDropdown.Get());
    EXPECT_TRUE(log.Contains("sceneObjects not found in the list.", engine::LogLevel::Warning));
    ASSERT_EQ(outliner->sceneObjects.size(), 1u);
    EXPECT_EQ(outliner->sceneObjects[0].Get(), &row);
}

TEST_F(SceneOutlinerTest, HidingIsImmediateAndShowingAModelPopsItInAfterADelay) {
    VistriumObject& model = Model("Pump", 0.3f);
    UI_SceneObject& row = Row(model);
    engine::SceneObject& object = model.Owner();

    SetVisible(row, false);
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_EQ(IconOf(row), "Outliner_VisibilityOff");
    EXPECT_TRUE(model.Pedestal->ActiveSelf()) << "the pedestal stays";

    SetVisible(row, true);
    EXPECT_EQ(IconOf(row), "Outliner_VisibilityOn");
    // Ten frames, still within the wait. Three more bring the total to 0.65 s, when the model must
    // be visible but not yet grown, so the wait has to end between those two points.
    Seconds(0.5);
    EXPECT_FALSE(object.ActiveSelf()) << "still waiting";
    Seconds(0.15);
    ASSERT_TRUE(object.ActiveSelf());
    EXPECT_LT(object.transform.localScale.x, 0.3f);
    // Shown again mid-way: the new pop-in grows to the model's scale, not to the fraction shown.
    SetVisible(row, false);
    EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f)) << "a cut pop-in leaves its target";
    SetVisible(row, true);
    // Past the wait, so the model is already visible and growing when its scale is overwritten
    // below.
    Seconds(0.7);
    object.transform.localScale = glm::vec3(0.05f);  // what the pop-in shows mid-way
    // Started directly while the scale reads 0.05. A pop-in that took its target from the
    // transform would end at 0.05 instead of 0.3.
    row.PopIn(object);
    Seconds(1.0);
    EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f));
    EXPECT_FALSE(row.IsPoppingIn());

    // Hiding while the pop-in still waits ends it: the model never shows.
    SetVisible(row, false);
    SetVisible(row, true);
    Seconds(0.3);
    SetVisible(row, false);
    // Longer than the wait and the growth together, so a pop-in left running would have shown the
    // model by now.
    Seconds(1.0);
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f));

    // A window shows at once.
    VistriumObject& window = Window("Film", Type::VIDEO);
    UI_SceneObject& windowRow = Row(window, std::nullopt);
    SetVisible(windowRow, false);
    EXPECT_FALSE(window.Owner().ActiveSelf());
    // No frame runs between this and the check, so the window must be active as soon as its toggle
    // changes.
    SetVisible(windowRow, true);
    EXPECT_TRUE(window.Owner().ActiveSelf());
}

TEST_F(SceneOutlinerTest, FullSizePlacesTheModelAndSwitchingBackReturnsItToItsPedestal) {
    for (bool passthrough : {false, true}) {
        SCOPED_TRACE(passthrough ? "passthrough" : "no passthrough");
        passThroughOn = passthrough;
        VistriumObject& model = Model(passthrough ? "Pump" : "Valve", 0.3f, {0.6f, 0.85f, 0.75f});
        UI_SceneObject& row = Row(model);
        engine::SceneObject& object = model.Owner();
        // The counters run on through the whole test, so each pass starts them again from zero.
        placementsStarted = placementsEnded = 0;

        row.ToggleFullScale();
        EXPECT_TRUE(row.FullScaleOn());
        EXPECT_TRUE(row.fullScaleButtonOn->ActiveSelf());
        EXPECT_EQ(row.fullScaleLabel->color, row.labelDisabledColor);
        EXPECT_EQ(object.transform.localScale, glm::vec3(1.0f));
        EXPECT_FALSE(model.Pedestal->ActiveSelf());
        EXPECT_TRUE(model.PedestalIsHidden);
        EXPECT_EQ(placementsStarted, 1);

        // Moved well away from the slot, so the later position check proves that the model was
        // brought back.
        object.transform.SetPosition({2.0f, 0.0f, 4.0f});  // placed on the floor
        row.ToggleFullScale();
        EXPECT_FALSE(row.FullScaleOn());
        EXPECT_EQ(placementsEnded, 1);
        // Coming back also goes through a pop-in: the model is hidden at once, stands on its slot
        // while waiting and shows again after the delay.
        EXPECT_FALSE(object.ActiveSelf());
        EXPECT_EQ(object.transform.Position(), glm::vec3(0.6f, 0.85f, 0.75f));
        // With passthrough on, the pedestal stays out of sight even after the switch back. The
        // flag below is still cleared, because it tells whether full size hid the pedestal and not
        // whether the pedestal is visible.
        EXPECT_EQ(model.Pedestal->ActiveSelf(), !passthrough);
        EXPECT_FALSE(model.PedestalIsHidden);
        Seconds(0.65);
        EXPECT_TRUE(object.ActiveSelf());
        // Together with the 0.65 s above this makes 1.05 s, enough for the model to reach its
        // tabletop scale.
        Seconds(0.4);
        EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f));
    }

    // Placing shows a hidden model, and its toggle says so; switched back while hidden, it stays
    // hidden, as its toggle says.
    VistriumObject& model = Model("Bolt", 0.3f, {-1.2f, 0.85f, 0.75f});
    UI_SceneObject& row = Row(model);
    SetVisible(row, false);
    row.ToggleFullScale();
    EXPECT_TRUE(model.Owner().ActiveSelf());
    EXPECT_TRUE(row.IsVisible());
    EXPECT_EQ(IconOf(row), "Outliner_VisibilityOn");
    // Hidden again at full size, so the switch back must restore the scale without starting a
    // pop-in. The 1.5 s below would be long enough for one to finish.
    SetVisible(row, false);
    row.ToggleFullScale();
    Seconds(1.5);
    EXPECT_FALSE(model.Owner().ActiveSelf());
    EXPECT_EQ(model.Owner().transform.localScale, glm::vec3(0.3f));
}

TEST_F(SceneOutlinerTest, ResetBringsAFreeFullSizeModelBackKnobControlledAndPublishesIt) {
    VistriumObject& model = Model("Pump", 0.3f, {0.6f, 0.85f, 0.75f});
    UI_SceneObject& row = Row(model);
    engine::SceneObject& object = model.Owner();
    row.ToggleFullScale();
    object.transform.SetPosition({3.0f, 0.0f, 5.0f});
    // One radian about the vertical axis gives a w of cos(0.5), about 0.88, which the check after
    // the reset would refuse.
    object.transform.SetRotation(glm::angleAxis(1.0f, glm::vec3{0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(row.FreeTransformOn());

    row.ResetObject();
    EXPECT_FALSE(row.FreeTransformOn());
    EXPECT_FALSE(row.FullScaleOn());
    EXPECT_TRUE(Enabled(model, "knob"));
    EXPECT_FALSE(Enabled(model, "grab"));
    EXPECT_FALSE(Enabled(model, "transformer"));
    EXPECT_EQ(object.transform.Position(), glm::vec3(0.6f, 0.85f, 0.75f));
    // A quaternion and its negative are the same rotation, so the absolute value of w is compared:
    // close to 1 means no rotation, whatever the sign.
    EXPECT_GT(std::abs(object.transform.Rotation().w), 0.9999f);
    EXPECT_TRUE(model.Pedestal->ActiveSelf());
    ASSERT_EQ(published.size(), 1u);
    // The published position is the slot, not {3, 0, 5}, so the pose must be put back before it is
    // published.
    EXPECT_EQ(published[0], glm::vec3(0.6f, 0.85f, 0.75f));
    EXPECT_EQ(animationResets, 1);
    Seconds(1.0);
    EXPECT_TRUE(object.ActiveSelf());
    EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f));

    // A reset during a pop-in keeps one pop-in, growing to the starting scale.
    SetVisible(row, false);
    SetVisible(row, true);
    // The model is visible and part-grown here, so the reset finds a scale between 0 and 0.3 that
    // it must not take as its target.
    Seconds(0.7);
    row.ResetObject();
    EXPECT_TRUE(row.IsPoppingIn());
    Seconds(1.0);
    EXPECT_EQ(object.transform.localScale, glm::vec3(0.3f));

    // A window's reset puts back its pose and publishes nothing.
    VistriumObject& window = Window("Photo", Type::IMAGE);
    UI_SceneObject& windowRow = Row(window, std::nullopt);
    window.Owner().transform.SetPosition({1.0f, 1.0f, 1.0f});
    window.Owner().transform.localScale = glm::vec3(2.0f);
    // The model's resets above have published already; cleared so that anything found later comes
    // from the window.
    published.clear();
    windowRow.ResetObject();
    EXPECT_EQ(window.Owner().transform.Position(), glm::vec3(0.0f, 1.5f, 1.2f));
    EXPECT_EQ(window.Owner().transform.localScale, glm::vec3(1.0f));
    EXPECT_TRUE(published.empty());
}

TEST_F(SceneOutlinerTest, DeleteTakesTheObjectItsPedestalAndItsRowAway) {
    VistriumObject& first = Model("Pump");
    VistriumObject& second = Model("Valve", 0.3f, {0.0f, 0.85f, 0.75f});
    VistriumObject& window = Window("Song", Type::AUDIO);
    UI_SceneObject& firstRow = Row(first);
    Row(second);
    UI_SceneObject& windowRow = Row(window, std::nullopt);
    // Copied now because the row will be gone when the value is needed; the next row must take
    // over this height.
    float firstY = firstRow.Owner().transform.Position().y;
    // Handles turn false when their target is destroyed, so they can be tested after the deletion,
    // when the plain references must no longer be used.
    engine::Handle<engine::SceneObject> object = &first.Owner();
    engine::Handle<engine::SceneObject> pedestal = first.Pedestal.Get();
    engine::Handle<UI_SceneObject> row = &firstRow;

    firstRow.DeleteObject();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], &first) << "told while the model still stands";
    // The deletion is complete after the next frame, so the handles and the list are checked only
    // after this step.
    world.Step(FRAME);
    EXPECT_FALSE(object);
    EXPECT_FALSE(pedestal);
    EXPECT_FALSE(row);
    ASSERT_EQ(outliner->sceneObjects.size(), 2u);
    EXPECT_EQ(outliner->sceneObjects[0]->sceneObject(), &second);
    EXPECT_FLOAT_EQ(outliner->sceneObjects[0]->Owner().transform.Position().y, firstY)
        << "the rows move up";

    engine::Handle<engine::SceneObject> windowObject = &window.Owner();
    windowRow.DeleteObject();
    // The count is still the one from the model: deleting a window takes away its object and row
    // without calling the hook.
    EXPECT_EQ(deleted.size(), 1u) << "a window is none of the pipeline's models";
    world.Step(FRAME);
    EXPECT_FALSE(windowObject);
    EXPECT_EQ(outliner->sceneObjects.size(), 1u);
}

}  // namespace
