/*
 * Drives a small world with Step and checks which lifecycle calls its components receive and in
 * what order. Recorder components append their calls to one shared journal, which the tests clear
 * between phases so that a comparison covers only the latest calls. On an active object
 * AddComponent runs Awake and OnEnable itself, while Start waits for a later Step. Destroy takes
 * effect at once outside a frame, but is held until the frame's end inside one.
 */
#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include "Recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

using ::testing::ElementsAre;
using testing::Recorder;

class LifecycleTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    ManualClock clock;
    World world{clock};
};

TEST_F(LifecycleTest, CallsArriveInOrderAndInCreationOrder) {
    SceneObject& object = world.CreateObject("A");
    object.AddComponent<Recorder>(journal, "a");
    SceneObject& other = world.CreateObject("B");
    other.AddComponent<Recorder>(journal, "b");
    // 0.02 is one whole fixed step, so FixedUpdate runs exactly once, between Start and Update.
    world.Step(0.02);
    EXPECT_THAT(journal,
                ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                            "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"));
    journal.clear();
    // No frame is running, so the object is gone when Destroy returns and no further Step is
    // needed before the check.
    world.Destroy(object);
    EXPECT_THAT(journal, ElementsAre("a.OnDisable", "a.OnDestroy"));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForAwakeUntilActivated) {
    SceneObject& parent = world.CreateObject("Parent");
    parent.SetActive(false);
    SceneObject& child = world.CreateObject("Child", &parent);
    auto& recorder = child.AddComponent<Recorder>(journal, "c");
    // The two steps of 0.005 in this test add up to 0.01, short of the 0.02 a fixed step needs, so
    // no FixedUpdate shows up in the lists below.
    world.Step(0.005);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(recorder.IsActiveAndEnabled());

    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("c.Awake", "c.OnEnable"));
    journal.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    // Awake and Start happen once; enable and disable every time.
    world.Step(0.005);
    EXPECT_THAT(journal, ElementsAre("c.OnDisable", "c.OnEnable", "c.Start", "c.Update"));
}

TEST_F(LifecycleTest, FixedUpdateRunsEveryTwentyMillisecondsOfGameTime) {
    auto& recorder = world.CreateObject("A").AddComponent<Recorder>(journal, "a");
    world.Step(0.0);  // Start
    journal.clear();
    world.Step(0.05);  // two steps, 0.01 carried over
    world.Step(0.01);  // one more
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.FixedUpdate"), 3);
    recorder.recordUpdates = false;
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesHandles) {
    struct Destroyer : Component {
        Handle<SceneObject> target;
        bool sawTargetAfterDestroy = false;
        void Update() override {
            // The handle turns false once its object is gone, which keeps later frames from
            // dereferencing it.
            if (!target) return;
            GetWorld().Destroy(*target);
            // Read in the same Update as the Destroy call: the object must stay reachable until
            // the frame ends, so this is expected to be true.
            sawTargetAfterDestroy = static_cast<bool>(target);
        }
    };
    SceneObject& victim = world.CreateObject("Victim");
    auto& recorder = victim.AddComponent<Recorder>(journal, "v");
    recorder.recordUpdates = false;
    Handle<SceneObject> objectHandle(&victim);
    Handle<Recorder> componentHandle(&recorder);
    auto& destroyer = world.CreateObject("Destroyer").AddComponent<Destroyer>();
    destroyer.target = objectHandle;

    world.Step(0.01);
    EXPECT_TRUE(destroyer.sawTargetAfterDestroy);
    EXPECT_FALSE(objectHandle);
    EXPECT_FALSE(componentHandle);
    EXPECT_EQ(componentHandle.Get(), nullptr);
    EXPECT_EQ(world.Find("Victim"), nullptr);
    EXPECT_THAT(journal,
                ElementsAre("v.Awake", "v.OnEnable", "v.Start", "v.OnDisable", "v.OnDestroy"));
}

TEST_F(LifecycleTest, AComponentMayDestroyItselfInAwakeOutsideAFrame) {
    struct SelfRemover : Component {
        // Awake runs inside AddComponent, which still has to return a reference to this component,
        // so the removal cannot happen right here.
        void Awake() override { GetWorld().Destroy(*this); }
    };
    SceneObject& object = world.CreateObject("Keeper");
    object.AddComponent<SelfRemover>();  // gone once AddComponent returns, never while it runs
    EXPECT_EQ(object.GetComponent<SelfRemover>(), nullptr);

    // The same removal inside a scene builder, where the owner is destroyed as well, just after
    // its component asked to go. The object must be gone once LoadScene returns.
    world.RegisterScene(3, "Builds", [](World& target) {
        SceneObject& built = target.CreateObject("Built");
        built.AddComponent<SelfRemover>();
        target.Destroy(built);
    });
    ASSERT_TRUE(world.LoadScene(3));
    EXPECT_EQ(world.Find("Built"), nullptr);
}

TEST_F(LifecycleTest, DisablingAComponentStopsItsUpdatesAndComesBack) {
    auto& recorder = world.CreateObject("A").AddComponent<Recorder>(journal, "a");
    recorder.recordUpdates = false;
    // This frame gets Start out of the way, so the toggling below can show that enabling again
    // repeats neither Awake nor Start.
    world.Step(0.01);
    recorder.SetEnabled(false);
    recorder.SetEnabled(true);
    EXPECT_THAT(journal,
                ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnEnable"));
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("broken"); }
    };
    LogCapture capture;
    // Created before the recorder, so its Update throws first; the recorder's entry at the end of
    // the journal then proves that the frame went on past the exception.
    world.CreateObject("T").AddComponent<Thrower>();
    auto& recorder = world.CreateObject("A").AddComponent<Recorder>(journal, "a");
    world.Step(0.0);
    EXPECT_TRUE(capture.Contains("Exception in Thrower.Update: broken", LogLevel::Error));
    EXPECT_EQ(journal.back(), "a.Update");
    recorder.recordUpdates = false;
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        // Assigned only after AddComponent returns. That is early enough because Update is the
        // first to read it, but it must happen before the first Step.
        std::vector<std::string>* journal;
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            spawned = true;
            // Awake and OnEnable run within this call, in the middle of the frame. Start and the
            // first Update wait for the next frame, which is why the journal holds two entries
            // after one Step and four after two.
            Owner().AddComponent<Recorder>(*journal, "late");
        }
    };
    auto& spawner = world.CreateObject("S").AddComponent<Spawner>();
    spawner.journal = &journal;
    world.Step(0.0);
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable"));
    world.Step(0.0);
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable", "late.Start", "late.Update"));
}

TEST_F(LifecycleTest, ComponentsThatGoBeforeTheirStartNeverStartAndTheOthersDo) {
    // Destroyed outside a frame with their object or alone, or disabled and enabled again twice
    // before the frame: each that is still there starts once, in creation order.
    SceneObject& first = world.CreateObject("First");
    first.AddComponent<Recorder>(journal, "a").recordUpdates = false;
    SceneObject& gone = world.CreateObject("Gone");
    gone.AddComponent<Recorder>(journal, "gone").recordUpdates = false;
    auto& alone = first.AddComponent<Recorder>(journal, "alone");
    auto& twice = first.AddComponent<Recorder>(journal, "twice");
    twice.recordUpdates = false;
    world.Destroy(gone);
    world.Destroy(alone);
    // With the enable on creation, this makes three OnEnable calls in all before the frame, yet
    // Start may follow only once.
    for (int round = 0; round < 2; ++round) {
        twice.SetEnabled(false);
        twice.SetEnabled(true);
    }
    world.Step(0.0);
    EXPECT_THAT(journal,
                ElementsAre("a.Awake", "a.OnEnable", "gone.Awake", "gone.OnEnable", "alone.Awake",
                            "alone.OnEnable", "twice.Awake", "twice.OnEnable", "gone.OnDisable",
                            "gone.OnDestroy", "alone.OnDisable", "alone.OnDestroy",
                            "twice.OnDisable", "twice.OnEnable", "twice.OnDisable",
                            "twice.OnEnable", "a.Start", "twice.Start"));

    // Made in a frame and destroyed in it: the next frame starts only the one left.
    journal.clear();
    struct Maker : Component {
        std::vector<std::string>* journal;
        bool made = false;
        void Update() override {
            if (made) return;
            made = true;
            SceneObject& object = GetWorld().CreateObject("Made");
            object.AddComponent<Recorder>(*journal, "kept").recordUpdates = false;
            // The component is awake and enabled by the time AddComponent hands it to Destroy. Its
            // OnDisable and OnDestroy follow at the end of this frame, before the next one would
            // have started it.
            GetWorld().Destroy(object.AddComponent<Recorder>(*journal, "doomed"));
        }
    };
    world.CreateObject("Maker").AddComponent<Maker>().journal = &journal;
    world.Step(0.0);  // the maker starts
    world.Step(0.0);  // it makes both and destroys one
    world.Step(0.0);
    EXPECT_THAT(journal,
                ElementsAre("kept.Awake", "kept.OnEnable", "doomed.Awake", "doomed.OnEnable",
                            "doomed.OnDisable", "doomed.OnDestroy", "kept.Start"));
}

// Only LateUpdate is its own: the world stops offering it the rest.
class LateOnly : public Component {
public:
    explicit LateOnly(std::vector<std::string>& journal) : journal(journal) {}

protected:
    void LateUpdate() override { journal.push_back("late.LateUpdate"); }

private:
    // A reference to the fixture's journal, which must outlive this component; the fixture
    // declares it before the world for that reason.
    std::vector<std::string>& journal;
};

TEST_F(LifecycleTest, AReenabledComponentKeepsItsPlaceInCreationOrder) {
    auto& a = world.CreateObject("A").AddComponent<Recorder>(journal, "a");
    auto& b = world.CreateObject("B").AddComponent<Recorder>(journal, "b");
    world.CreateObject("Late").AddComponent<LateOnly>(journal);
    auto& c = world.CreateObject("C").AddComponent<Recorder>(journal, "c");
    world.Step(0.0);
    b.SetEnabled(false);
    a.Owner().SetActive(false);
    // Runs a whole frame without a and b, so that their return is a real re-entry and not a toggle
    // between two frames.
    world.Step(0.0);
    journal.clear();
    // The components come back in the order b, c, a, which differs from their creation order. If
    // updates followed the order of enabling, a would run last.
    c.SetEnabled(false);
    b.SetEnabled(true);
    c.SetEnabled(true);
    a.Owner().SetActive(true);
    // Drops the enable and disable entries, leaving only what the two frames add.
    journal.clear();
    world.Step(0.0);
    world.Step(0.0);
    // LateOnly was created before c, but its call comes last because LateUpdate begins after every
    // Update of the frame.
    EXPECT_THAT(journal, ElementsAre("a.Update", "b.Update", "c.Update", "late.LateUpdate",
                                     "a.Update", "b.Update", "c.Update", "late.LateUpdate"));
}

}  // namespace
}  // namespace engine
