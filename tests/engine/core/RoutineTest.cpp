/*
 * Runs coroutines on a World whose frames are stepped by hand and checks when they resume, what
 * ends them and where their values and exceptions go. A test hands a Routine to a Host, or calls a
 * Task that needs no owner, then steps frames and compares counters, flags or a journal that the
 * coroutine writes by reference. The coroutine lambdas are named locals because such a lambda
 * reads its captures from the closure, not from its own frame. FrameGuard makes the destruction of
 * a frame countable.
 */
#include "engine/core/LatestWins.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

using ::testing::ElementsAre;

// Counts how often its routine frame was torn down, to prove that stopping destroys frames.
struct FrameGuard {
    // Not owned. The counter has to outlive the frame that holds the guard.
    int* destroyed;
    ~FrameGuard() { ++*destroyed; }
};

// Adds nothing to Component; it is only an owner for routines.
class Host : public Component {};

// Declaration order matters here: world is built from clock and host from world. Destruction runs
// the other way, so the world goes while clock and journal still exist.
class RoutineTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;
    ManualClock clock;
    World world{clock};
    Host& host = world.CreateObject("Host").AddComponent<Host>();

    // Moves game time only. Real time stands still until a test calls clock.Advance.
    void Frames(int count, double delta = 0.1) {
        for (int index = 0; index < count; ++index) world.Step(delta);
    }
};

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    // Called as routine(), this gives a Routine object that has not run a line yet; StartRoutine
    // is what runs it up to its first wait.
    auto routine = [&]() -> Routine<> {
        journal.push_back("begin");
        co_await NextFrame{};
        journal.push_back("second");
        co_await NextFrame{};
        journal.push_back("third");
    };
    host.StartRoutine(routine());
    EXPECT_THAT(journal, ElementsAre("begin"));
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("begin", "second"));
    // One frame would be enough to reach "third". The other four show that a finished routine does
    // not run again.
    Frames(5);
    EXPECT_THAT(journal, ElementsAre("begin", "second", "third"));
    EXPECT_EQ(world.GetScheduler().Count(), 0u);
}

TEST_F(RoutineTest, WaitsFollowGameTimeRealTimeAndPredicates) {
    bool flag = false;
    // -1 stands for "not resumed yet", which the EXPECT_LT checks against 0 rely on.
    double resumedAtGameTime = -1, resumedAtRealTime = -1;
    bool untilPassed = false;
    auto gameWait = [&]() -> Routine<> {
        co_await WaitForSeconds{1.0};
        resumedAtGameTime = world.Time().time;
    };
    auto realWait = [&]() -> Routine<> {
        co_await WaitForRealMilliseconds{500};
        resumedAtRealTime = clock.RealSeconds();
    };
    auto until = [&]() -> Routine<> {
        co_await WaitUntil{[&] { return flag; }};
        untilPassed = true;
    };
    host.StartRoutine(gameWait());
    host.StartRoutine(realWait());
    host.StartRoutine(until());

    // 0.125 has an exact binary form, so eight steps add up to exactly 1.0. Steps of 0.1 would
    // gather rounding error and could move the resume by a frame.
    Frames(7, 0.125);  // 0.875 s of game time, no real time
    EXPECT_LT(resumedAtGameTime, 0);
    EXPECT_LT(resumedAtRealTime, 0);
    Frames(1, 0.125);
    EXPECT_NEAR(resumedAtGameTime, 1.0, 1e-9);
    // Advance takes seconds, so 0.5 matches the 500 ms wait. The routine notices it only in the
    // next Step.
    clock.Advance(0.5);
    Frames(1);
    EXPECT_NEAR(resumedAtRealTime, 0.5, 1e-9);
    EXPECT_FALSE(untilPassed);
    flag = true;
    Frames(1);
    EXPECT_TRUE(untilPassed);
}

// Runs the same endless routine through five ways of ending it and expects the same outcome from
// them: no further step, one destroyed frame and an id that no longer runs.
TEST_F(RoutineTest, EndsWhenStoppedDisabledOrDestroyedAndTearsDownItsFrame) {
    int destroyedFrames = 0;
    int steps = 0;
    auto forever = [&]() -> Routine<> {
        // The loop below has no exit, so this guard can only be destroyed by ending the routine
        // from outside.
        FrameGuard guard{&destroyedFrames};
        for (;;) {
            ++steps;
            co_await NextFrame{};
        }
    };
    struct Case {
        const char* name;
        std::function<void(Host&, RoutineId)> end;
    };
    std::vector<Case> cases = {
        {"StopRoutine", [](Host& owner, RoutineId id) { owner.StopRoutine(id); }},
        {"StopAllRoutines", [](Host& owner, RoutineId) { owner.StopAllRoutines(); }},
        {"disable component", [](Host& owner, RoutineId) { owner.SetEnabled(false); }},
        {"deactivate object", [](Host& owner, RoutineId) { owner.Owner().SetActive(false); }},
        {"destroy object", [](Host& owner, RoutineId) { owner.GetWorld().Destroy(owner.Owner()); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new owner per case, because the case before may have left its own disabled, inactive
        // or destroyed.
        Host& owner = world.CreateObject(test.name).AddComponent<Host>();
        destroyedFrames = 0;
        RoutineId id = owner.StartRoutine(forever());
        Frames(2);
        // steps is not reset between cases, so the check compares with this snapshot and not with
        // a fixed number.
        int before = steps;
        // owner is not used after this call, since the last case destroys its object.
        test.end(owner, id);
        Frames(3);
        EXPECT_EQ(steps, before);
        // Exactly 1: zero would mean a leaked frame, two a frame destroyed twice.
        EXPECT_EQ(destroyedFrames, 1);
        EXPECT_FALSE(world.GetScheduler().IsRunning(id));
    }
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    // The count is a by-value parameter, so it is copied into the coroutine frame and stays valid
    // across the waits.
    auto inner = [&](int frames) -> Routine<> {
        journal.push_back("inner begin");
        for (int index = 0; index < frames; ++index) co_await NextFrame{};
        journal.push_back("inner end");
    };
    auto outer = [&]() -> Routine<> {
        journal.push_back("outer begin");
        co_await inner(2);
        journal.push_back("outer end");
    };
    host.StartRoutine(outer());
    // Awaiting a routine starts it at once, so both "begin" entries appear before any frame is
    // stepped.
    EXPECT_THAT(journal, ElementsAre("outer begin", "inner begin"));
    Frames(1);
    // The first frame only takes inner from its first wait to its second, so nothing is added.
    EXPECT_EQ(journal.size(), 2u);
    Frames(1);
    // The second frame ends inner, and outer goes on within that same frame instead of one later.
    EXPECT_THAT(journal, ElementsAre("outer begin", "inner begin", "inner end", "outer end"));
}

TEST_F(RoutineTest, StoppingTheOuterRoutineTearsDownTheNestedOneFirst) {
    int destroyedFrames = 0;
    auto inner = [&]() -> Routine<> {
        FrameGuard guard{&destroyedFrames};
        for (;;) co_await NextFrame{};
    };
    auto outer = [&]() -> Routine<> {
        FrameGuard guard{&destroyedFrames};
        co_await inner();
    };
    RoutineId id = host.StartRoutine(outer());
    Frames(1);
    host.StopRoutine(id);
    // Checked with no Step in between: both frames are already gone when StopRoutine returns.
    EXPECT_EQ(destroyedFrames, 2);
}

// The same failing routine is used twice. Started on its own, its exception has nowhere to go and
// is logged; awaited, it is rethrown at the co_await, where the outer routine can catch it.
TEST_F(RoutineTest, ExceptionsEndTheRoutineAreLoggedAndReachAnAwaitingRoutine) {
    LogCapture capture;
    auto failing = [&]() -> Routine<> {
        co_await NextFrame{};
        throw std::runtime_error("lost connection");
    };
    host.StartRoutine(failing());
    // The throw comes in the first of these frames. The second shows that stepping goes on after
    // it.
    Frames(2);
    EXPECT_TRUE(capture.Contains("Routine ended by exception: lost connection", LogLevel::Error));

    std::string caught;
    auto catching = [&]() -> Routine<> {
        try {
            co_await failing();
        } catch (const std::exception& error) {
            caught = error.what();
        }
    };
    host.StartRoutine(catching());
    Frames(2);
    EXPECT_EQ(caught, "lost connection");
    EXPECT_EQ(world.GetScheduler().Count(), 0u);
}

// A free coroutine with no component behind it. Its arguments are copied into its frame, so they
// outlast the call.
Task<int> AddLater(int left, int right) {
    co_await NextFrame{};
    co_return left + right;
}

Task<> FailLater() {
    co_await NextFrame{};
    throw std::runtime_error("no answer");
}

TEST_F(RoutineTest, TasksRunUnownedAndCanBeAwaitedOrPolled) {
    int sum = 0;
    auto awaiting = [&]() -> Routine<> { sum = co_await AddLater(2, 3); };
    host.StartRoutine(awaiting());
    // Called directly, without StartRoutine. It still finishes while the world steps.
    Task<int> polled = AddLater(4, 5);
    EXPECT_FALSE(polled.IsDone());
    Frames(3);
    EXPECT_EQ(sum, 5);
    // ASSERT and not EXPECT, so that Result is not read from an unfinished task.
    ASSERT_TRUE(polled.IsDone());
    EXPECT_EQ(polled.Result(), 9);
}

TEST_F(RoutineTest, AFailedTaskNobodyLookedAtIsLogged) {
    // The Task object below is dropped while its coroutine still waits for a frame. The coroutine
    // runs on regardless, and since no one can ask for its outcome any more, the failure goes to
    // the log.
    LogCapture capture;
    { Task<> forgotten = FailLater(); }
    Frames(2);
    EXPECT_TRUE(capture.Contains("Task failed: no answer", LogLevel::Error));

    // Without this the entry from the first half would break the last check.
    capture.Clear();
    std::string caught;
    auto awaiting = [&]() -> Routine<> {
        try {
            co_await FailLater();
        } catch (const std::exception& error) {
            caught = error.what();
        }
    };
    host.StartRoutine(awaiting());
    Frames(3);
    EXPECT_EQ(caught, "no answer");
    // Awaiting the task counts as looking at it: the exception was delivered, so it is not logged
    // as well.
    EXPECT_FALSE(capture.Contains("Task failed"));
}

// A capturing lambda made inside the awaited expression must be destroyed exactly once (the
// compiler we build with does; GCC 12 destroys such temporaries twice).
TEST_F(RoutineTest, TemporariesOfAnAwaitedExpressionLiveThroughTheWait) {
    // 64 characters are too long for the in-place buffer of the common string implementations, so
    // the captured copy owns heap memory and a second destruction would free it twice.
    std::string wanted(64, 'x');
    int frames = 0;
    bool done = false;
    auto routine = [&]() -> Routine<> {
        // True from the third call on, as frames counts 1, 2, 3. The size check reads the captured
        // string on that call, after earlier waits, so it must still be alive then.
        co_await WaitUntil{[wanted, &frames] { return ++frames > 2 && wanted.size() == 64; }};
        done = true;
    };
    host.StartRoutine(routine());
    Frames(4);
    EXPECT_TRUE(done);
}

// A type needs no more than an IsDone method to be awaited. The wait has to look at the original
// object and not at a copy, or the later change of done would go unseen.
TEST_F(RoutineTest, PollableIsAwaitedUntilDone) {
    struct Operation {
        bool done = false;
        bool IsDone() const { return done; }
    } operation;
    bool resumed = false;
    auto waiting = [&]() -> Routine<> {
        co_await operation;
        resumed = true;
    };
    host.StartRoutine(waiting());
    Frames(3);
    EXPECT_FALSE(resumed);
    operation.done = true;
    Frames(1);
    EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndOthersOfItsOwner) {
    int afterStop = 0;
    auto sibling = [&]() -> Routine<> {
        for (;;) co_await NextFrame{};
    };
    auto stopper = [&]() -> Routine<> {
        co_await NextFrame{};
        // Stops the routine that is making the call. Control returns into this body and runs on to
        // the next wait, from which it must not come back.
        host.StopAllRoutines();
        co_await NextFrame{};
        ++afterStop;
    };
    host.StartRoutine(sibling());
    host.StartRoutine(stopper());
    Frames(4);
    // The increment stands after that wait, so it shows whether the stopped routine was resumed.
    EXPECT_EQ(afterStop, 0);
    EXPECT_EQ(world.GetScheduler().Count(), 0u);
}

TEST_F(RoutineTest, AwakeMayStartARoutine) {
    struct Starter : Component {
        int steps = 0;
        // A member coroutine keeps this in its frame, so it relies on ending with its component.
        Routine<> Count() {
            for (;;) {
                ++steps;
                co_await NextFrame{};
            }
        }
        void Awake() override { StartRoutine(Count()); }
    };
    auto& starter = world.CreateObject("Starter").AddComponent<Starter>();
    Frames(2);
    // One step inside AddComponent, when Awake starts the routine, and one in each of the two
    // frames.
    EXPECT_EQ(starter.steps, 3);
}

TEST_F(RoutineTest, DisabledComponentCannotStartARoutine) {
    host.SetEnabled(false);
    bool ran = false;
    auto routine = [&]() -> Routine<> {
        ran = true;
        co_return;
    };
    // The returned id tests as false, and the body was not entered even up to its first statement.
    EXPECT_FALSE(host.StartRoutine(routine()));
    EXPECT_FALSE(ran);
}

TEST_F(RoutineTest, AnAwaitedRoutineGivesItsValueAndMoveOnlyValuesPass) {
    auto square = [&](int value) -> Routine<int> {
        co_await NextFrame{};
        // Two awaited calls take a frame each: 7 * 7 = 49, then 1 * 1 is added for 50.
        co_return value* value;
    };
    auto owned = [&]() -> Routine<std::unique_ptr<std::string>> {
        co_return std::make_unique<std::string>("moved");
    };
    int result = 0;
    std::string text;
    auto caller = [&]() -> Routine<> {
        result = co_await square(7);
        result += co_await square(1);
        // The unique_ptr is a temporary that lives to the end of this statement, long enough for
        // its string to be copied into text.
        text = *co_await owned();
    };
    host.StartRoutine(caller());
    Frames(3);
    EXPECT_EQ(result, 50);
    EXPECT_EQ(text, "moved");
}

// The value-returning form must carry an exception in place of its value, just as Routine<> does.
TEST_F(RoutineTest, AFailureOfAnAwaitedValueRoutineReachesTheAwaitingRoutine) {
    auto failing = [&]() -> Routine<int> {
        co_await NextFrame{};
        throw std::runtime_error("bad answer");
    };
    std::string caught;
    auto caller = [&]() -> Routine<> {
        try {
            (void)co_await failing();
        } catch (const std::exception& error) {
            caught = error.what();
        }
    };
    host.StartRoutine(caller());
    Frames(2);
    EXPECT_EQ(caught, "bad answer");
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsAnAwaitedValueRoutineWithoutItsValue) {
    int destroyed = 0;
    bool applied = false;
    auto slow = [&]() -> Routine<int> {
        FrameGuard guard{&destroyed};
        co_await WaitForSeconds{10};
        co_return 1;
    };
    auto caller = [&]() -> Routine<> {
        FrameGuard guard{&destroyed};
        (void)co_await slow();
        applied = true;
    };
    host.StartRoutine(caller());
    Frames(1);
    world.Destroy(host.Owner());
    // 200 frames of 0.1 s make 20 s, well past the 10 s wait, so a routine that survived would
    // have set applied by now.
    Frames(200);
    EXPECT_FALSE(applied);
    // One guard in caller and one in slow: the nested frame goes with the outer.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(world.GetScheduler().Count(), 0u);
}

TEST_F(RoutineTest, LatestWinsAppliesOnlyTheNewestEvenWhenTheOlderAnswerArrivesLast) {
    LatestWins slot;
    std::vector<std::string> applied;
    int destroyed = 0;
    // A's answer takes longer than B's, so without the slot it would land last and win.
    auto fetch = [&](std::string name, double seconds) -> Routine<std::string> {
        FrameGuard guard{&destroyed};
        co_await WaitForSeconds{seconds};
        co_return name;
    };
    auto apply = [&](std::string name, double seconds) -> Routine<> {
        // The entry is added only once fetch has answered, so a routine stopped while waiting
        // leaves no trace in applied.
        applied.push_back(co_await fetch(name, seconds));
    };
    slot.Start(host, apply("A", 2.0));
    Frames(1);
    // B starts at 0.1 s and answers at about 0.6 s, while A would have answered at 2 s.
    slot.Start(host, apply("B", 0.5));
    EXPECT_EQ(destroyed, 1);  // A's frames went at once
    EXPECT_TRUE(slot.IsRunning());
    // 4 s in total, long enough for A's answer to show up had it not been stopped.
    Frames(40);
    EXPECT_THAT(applied, ElementsAre("B"));
    EXPECT_FALSE(slot.IsRunning());
    slot.Stop();  // nothing left to stop
}

// The owner ends the routine here, not the slot. The slot must notice that by itself, and Stop
// must still be callable once the owner's object is destroyed.
TEST_F(RoutineTest, LatestWinsIsSafeAcrossItsOwnersEnd) {
    LatestWins slot;
    bool ran = false;
    auto forever = [&]() -> Routine<> {
        co_await WaitForSeconds{100};
        ran = true;
    };
    slot.Start(host, forever());
    host.SetEnabled(false);
    EXPECT_FALSE(slot.IsRunning());
    world.Destroy(host.Owner());
    Frames(2);
    slot.Stop();
    EXPECT_FALSE(slot.IsRunning());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace engine
