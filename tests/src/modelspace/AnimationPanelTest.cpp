// The animation panel over a hand-made model: a part that one clip slides, another grows and a
// third sets in no time at all. Frames are stepped on the manual clock; the routines run on a
// host component, as they run on the model manager in the shared scene.

#include "src/modelspace/objects/AnimationPanelPrefabs.h"
#include "src/modelspace/objects/UI_VistriumAnimationTrack.h"
#include "src/modelspace/objects/UI_VistriumAnimations.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/gltf/AnimationClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::gltf::AnimatedProperty;
using engine::gltf::AnimationClip;

// Adds no behaviour. It gives the panel's routines an owner that stays active when the panel is
// hidden and stays alive when the panel is destroyed.
class RoutineHost : public engine::Component {};

// Builds a clip with a single channel. Times and values are paired by position, so the two lists
// must have the same length; the latest time is the clip's length.
std::shared_ptr<AnimationClip> MakeClip(const std::string& name, AnimatedProperty property,
                                        std::vector<float> times, std::vector<glm::vec3> values) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    engine::gltf::AnimationChannel channel;
    // Matches the name of the model's child in SetUp, which is how the channel finds the object it
    // moves.
    channel.path = "Part";
    channel.property = property;
    channel.times = std::move(times);
    for (const glm::vec3& value : values) channel.values.emplace_back(value, 0.0f);
    clip->channels.push_back(std::move(channel));
    return clip;
}

class AnimationPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = &world.CreateObject("Model");
        part = &world.CreateObject("Part", model);
        anim = &model->AddComponent<engine::gltf::Animation>();
        host = &world.CreateObject("Manager").AddComponent<RoutineHost>();
        panel = &BuildAnimationPanel(world, nullptr);
        // Set before any test configures the panel, so that its routines run on the host from the
        // start.
        panel->routineHost = host;
    }

    // Slide: x from 1 to 3 in 1 s. Grow: scale from 2 to 4 in 2 s. Blink: scale 5, no length.
    std::shared_ptr<AnimationClip> slide =
        MakeClip("Slide", AnimatedProperty::Translation, {0, 1}, {{1, 0, 0}, {3, 0, 0}});
    std::shared_ptr<AnimationClip> grow =
        MakeClip("Grow", AnimatedProperty::Scale, {0, 2}, {{2, 2, 2}, {4, 4, 4}});
    std::shared_ptr<AnimationClip> blink =
        MakeClip("Blink", AnimatedProperty::Scale, {0}, {{5, 5, 5}});

    void Configure(const UI_VistriumAnimations::Clips& clips) {
        panel->ConfigureAnimations(clips, anim, nullptr);
        // One frame passes after configuring, so the tests see the panel and the model as they
        // stand once a frame has run.
        world.Step(FRAME);
    }
    UI_VistriumAnimationTrack& Track(std::size_t index) {
        // at() throws on a bad index, so a missing row fails the test instead of reading past the
        // end.
        return *panel->clipTracks->at(index).track;
    }
    engine::ui::Toggle& Toggle(std::size_t index) { return *Track(index).toggle; }
    // What a person's click on a switch face does.
    void Press(engine::Handle<engine::ui::Button>& face) { ASSERT_TRUE(face->Click()); }
    void Run(double seconds) {
        // Steps of 0.05 s, so Run(0.5) is 10 frames. The slack of 1e-9 stops rounding in the sum
        // from adding another one.
        for (double passed = 0.0; passed < seconds - 1e-9; passed += FRAME) world.Step(FRAME);
    }
    // Lists the enabled states in the animation's own order. Comparing the whole list also catches
    // a clip that plays when it should not.
    std::vector<std::string> Playing() const {
        std::vector<std::string> names;
        for (const auto& state : anim->States()) {
            if (state->enabled) names.push_back(state->name);
        }
        return names;
    }
    float PartX() const { return part->transform.localPosition.x; }
    float PartScale() const { return part->transform.localScale.x; }

    // One frame moves Slide by 0.1, as x covers 2 units in 1 s. The position checks allow 0.11 for
    // that reason.
    static constexpr double FRAME = 0.05;
    // The world is built on this clock, so the clock has to be declared before it.
    engine::ManualClock clock;
    engine::World world{clock};
    engine::SceneObject* model = nullptr;
    engine::SceneObject* part = nullptr;
    engine::gltf::Animation* anim = nullptr;
    RoutineHost* host = nullptr;
    UI_VistriumAnimations* panel = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(AnimationPanelTest, EachClipGetsItsRowInListOrderAndTheModelStopsPlayingOnItsOwn) {
    auto tagged =
        MakeClip("<b>Lid</b> open", AnimatedProperty::Scale, {0, 1}, {{1, 1, 1}, {2, 2, 2}});
    // The animation already holds this clip and has it as its default, so the panel must cope with
    // a clip it did not add and must turn off automatic playing.
    anim->AddClip(slide, "Slide");
    anim->clip = slide;
    Configure({slide, tagged, grow});

    EXPECT_TRUE(panel->IsConfigured());
    EXPECT_TRUE(panel->animationGroup->ActiveSelf());
    EXPECT_FALSE(anim->playAutomatically);
    EXPECT_EQ(Playing(), Names{});
    ASSERT_EQ(panel->clipTracks->size(), 3u);
    const std::vector<std::string> names = {"Slide", "<b>Lid</b> open", "Grow"};
    engine::SceneObject* tracks = panel->animationTrack->Parent();
    for (std::size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index]);
        UI_VistriumAnimationTrack& track = Track(index);
        // Row names count from 1 while the list counts from 0, so the first clip's row is Clip_1.
        EXPECT_EQ(&track.Owner(), tracks->FindChild("Clip_" + std::to_string(index + 1)));
        EXPECT_TRUE(track.Owner().ActiveSelf());
        EXPECT_EQ(track.animationName, names[index]);
        // The clip's own tags are shown as written, not applied.
        EXPECT_EQ(track.label->PlainText(), names[index]);
        EXPECT_EQ(track.toggle.Get(), track.Owner().GetComponent<engine::ui::Toggle>());
        EXPECT_FALSE(track.toggle->IsOn());
    }
    EXPECT_FALSE(panel->animationTrack->ActiveSelf()) << "the template row stays hidden";

    // Without an animation component the panel stays as it was.
    UI_VistriumAnimations& bare = BuildAnimationPanel(world, nullptr);
    bare.ConfigureAnimations({slide}, nullptr, nullptr);
    EXPECT_FALSE(bare.IsConfigured());
    EXPECT_FALSE(bare.animationGroup->ActiveSelf());
}

TEST_F(AnimationPanelTest, AClipPlaysOnceOrLoopsAndTurningItOffShowsItsFirstFrame) {
    Configure({slide, grow});

    // Loop off: the clip plays once, its toggle turns itself off, the model shows its first frame.
    ASSERT_TRUE(Toggle(0).Click());
    Run(0.5);
    EXPECT_EQ(Playing(), Names{"Slide"});
    // Halfway through Slide: 1 + 2 * 0.5 = 2.
    EXPECT_NEAR(PartX(), 2.0f, 0.11f);
    // 1.1 s since the click, just past the clip's length of 1 s.
    Run(0.6);
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_EQ(Playing(), Names{});
    // Back at the first key's 1, not resting at the last key's 3.
    EXPECT_FLOAT_EQ(PartX(), 1.0f);

    // Loop on: the clip repeats until loop goes off, which stops and turns off every clip.
    Press(panel->loopOff);
    EXPECT_TRUE(panel->LoopIsOn());
    ASSERT_TRUE(Toggle(0).Click());
    // Two and a half passes of a 1 s clip, well beyond the point where a single play would have
    // switched the toggle off.
    Run(2.5);
    EXPECT_TRUE(Toggle(0).IsOn());
    EXPECT_EQ(Playing(), Names{"Slide"});
    Press(panel->loopOn);
    EXPECT_FALSE(panel->LoopIsOn());
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FLOAT_EQ(PartX(), 1.0f);
}

TEST_F(AnimationPanelTest, ClipsThatShareANamePlayTheFirstOfThatNameFromEitherToggle) {
    // Its length of 0.2 s and its x between 7 and 8 are far from the first clip's, so the checks
    // can tell which of the two is playing and whose length times the play.
    auto shorter =
        MakeClip("Slide", AnimatedProperty::Translation, {0, 0.2f}, {{7, 0, 0}, {8, 0, 0}});
    Configure({slide, shorter});
    ASSERT_TRUE(Toggle(1).Click());
    Run(0.5);
    EXPECT_EQ(anim->GetClip("Slide"), slide);
    EXPECT_EQ(Playing(), Names{"Slide"});
    // After 0.5 s a play timed by the second clip's 0.2 s would already have ended.
    EXPECT_TRUE(Toggle(1).IsOn()) << "the 1 s clip is what plays";
    EXPECT_NEAR(PartX(), 2.0f, 0.11f);
}

TEST_F(AnimationPanelTest, CyclingWithLoopOffPlaysEveryClipOnceThenSwitchesItselfOff) {
    Configure({slide, grow});
    Press(panel->cycleOff);
    EXPECT_TRUE(panel->CyclingIsOn());
    for (std::size_t index : {0u, 1u}) {
        // While cycling, the rows are locked and show their disabled mark, so a click cannot
        // disturb the order.
        EXPECT_FALSE(Toggle(index).interactable);
        EXPECT_TRUE(Track(index).disabled->ActiveSelf());
    }
    world.Step(FRAME);
    EXPECT_EQ(Playing(), Names{"Slide"});
    EXPECT_FALSE(Toggle(0).Click()) << "locked while cycling";

    // The first clip's end hands over to the next one without stopping it.
    Run(1.2);
    // 1.25 s into the cycle: Slide ended after 1 s and Grow has been running for about 0.25 s,
    // which puts the scale a little above 2.
    EXPECT_EQ(Playing(), Names{"Grow"});
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_TRUE(Toggle(1).IsOn());
    EXPECT_GT(PartScale(), 2.0f);

    Run(2.0);
    // 3.25 s in, past the 1 + 2 s that one pass takes.
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FALSE(panel->CyclingIsOn());
    EXPECT_TRUE(panel->cycleOff->Owner().ActiveSelf());
    for (std::size_t index : {0u, 1u}) {
        EXPECT_FALSE(Toggle(index).IsOn());
        EXPECT_TRUE(Toggle(index).interactable);
        EXPECT_FALSE(Track(index).disabled->ActiveSelf());
    }
    EXPECT_FLOAT_EQ(PartScale(), 2.0f) << "the last clip's first frame";
    Run(2.0);
    EXPECT_EQ(Playing(), Names{}) << "no second pass";
}

TEST_F(AnimationPanelTest, TheCycleRestartsAClipWhoseToggleWasLeftOn) {
    Configure({slide, grow});
    // Grow is started by hand, and its toggle is still on when the cycle reaches it about 1 s
    // later. The cycle cannot count on finding the toggle off.
    ASSERT_TRUE(Toggle(1).Click());
    Press(panel->cycleOff);
    Run(1.5);
    EXPECT_EQ(Playing(), Names{"Grow"}) << "its turn came while its toggle was still on";
    Run(2.0);
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FALSE(panel->CyclingIsOn());
}

TEST_F(AnimationPanelTest, CyclingWithLoopOnRepeatsUntilSwitchedOffAndGoesOnWhileHidden) {
    Configure({slide, grow});
    Press(panel->loopOff);
    Press(panel->cycleOff);
    // The outliner may be closed: the routines run on the host.
    panel->Owner().SetActive(false);
    Run(3.3);
    // A pass takes 3 s, so at 3.3 s Slide is about 0.3 s into its second turn. With looping on it
    // is the pass that repeats, not the single clip.
    EXPECT_EQ(Playing(), Names{"Slide"}) << "the second pass";
    EXPECT_TRUE(panel->CyclingIsOn());
    panel->Owner().SetActive(true);

    // Switched off, the toggles unlock at once and the playing clip plays to its end.
    Press(panel->cycleOn);
    EXPECT_TRUE(Toggle(0).interactable);
    EXPECT_FALSE(Track(0).disabled->ActiveSelf());
    EXPECT_EQ(Playing(), Names{"Slide"});
    // Slide's second turn ends about 4 s in and this reaches 4.5 s. Looping is still on, yet the
    // clip stops at its end.
    Run(1.2);
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_FALSE(Toggle(1).IsOn());
    // Long enough for Grow to show up if the cycle were still handing over.
    Run(2.5);
    EXPECT_EQ(Playing(), Names{});
}

TEST_F(AnimationPanelTest, AnOlderOncePlayNeverCutsANewerOneShort) {
    Configure({slide, grow});
    // The same row again: off and on before the first play's end.
    ASSERT_TRUE(Toggle(0).Click());
    Run(0.3);
    ASSERT_TRUE(Toggle(0).Click());
    Run(0.2);
    ASSERT_TRUE(Toggle(0).Click());
    // Now 1.2 s after the first click. The first play would have ended at 1.0 s, while the second
    // began at 0.5 s and runs until 1.5 s.
    Run(0.7);  // past the first play's end
    EXPECT_TRUE(Toggle(0).IsOn());
    EXPECT_EQ(Playing(), Names{"Slide"});
    // 1.6 s, past the second play's own end, so the newer play still finishes by itself.
    Run(0.4);
    EXPECT_FALSE(Toggle(0).IsOn());

    // Another row started later: the older row's end leaves it playing.
    ASSERT_TRUE(Toggle(0).Click());
    Run(0.5);
    ASSERT_TRUE(Toggle(1).Click());
    // 1.2 s after Slide's click and 0.7 s after Grow's. Slide's end at 1.0 s must switch off its
    // own toggle and leave Grow alone.
    Run(0.7);
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_TRUE(Toggle(1).IsOn());
    EXPECT_EQ(Playing(), Names{"Grow"});
    // 2.2 s into Grow, past its length of 2 s.
    Run(1.5);
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FLOAT_EQ(PartScale(), 2.0f);
}

TEST_F(AnimationPanelTest, ZeroLengthClipsAndEmptyListsCannotHoldTheFrameLoop) {
    engine::LogCapture log;
    Configure({blink});
    ASSERT_TRUE(Toggle(0).Click());
    // Two frames are enough for a clip of no length to start, end and switch its toggle off.
    world.Step(FRAME);
    world.Step(FRAME);
    EXPECT_FALSE(Toggle(0).IsOn());
    EXPECT_FLOAT_EQ(PartScale(), 5.0f);

    // Loop and cycling on over a clip of no length: at most one play a frame.
    Press(panel->loopOff);
    Press(panel->cycleOff);
    // Forgets the play from the click above, so that the count covers just the cycling frames.
    log.Clear();
    const int frames = 20;
    for (int frame = 0; frame < frames; ++frame) world.Step(FRAME);
    int plays = 0;
    for (const auto& entry : log.Entries()) {
        // Depends on the wording the panel logs when a clip starts. Changing that message makes
        // the count zero and fails the check below.
        if (entry.message.find("plays \"Blink\"") != std::string::npos) ++plays;
    }
    EXPECT_GT(plays, 0);
    // A cycle that did not wait between plays would hang in the first step and not get this far,
    // so the bound catches several plays within one frame.
    EXPECT_LE(plays, frames);

    // No clips at all: each pass still waits for the next frame.
    UI_VistriumAnimations& empty = BuildAnimationPanel(world, nullptr);
    empty.routineHost = host;
    empty.ConfigureAnimations({}, anim, nullptr);
    ASSERT_TRUE(empty.loopOff->Click());
    ASSERT_TRUE(empty.cycleOff->Click());
    for (int frame = 0; frame < 3; ++frame) world.Step(FRAME);
    // Getting here at all shows that an empty pass gives control back to the frame loop. The cycle
    // is still on because looping keeps it going.
    EXPECT_TRUE(empty.CyclingIsOn());
}

TEST_F(AnimationPanelTest, ResetAllSwitchesEverythingOffAndStopsTheCycle) {
    // Unconfigured, it only sets the faces back.
    panel->loopOff->Owner().SetActive(false);
    // The faces are set by hand to look switched on, with no clip configured, so the reset has
    // something to put back.
    panel->loopOn->Owner().SetActive(true);
    panel->cycleOff->Owner().SetActive(false);
    panel->cycleOn->Owner().SetActive(true);
    panel->ResetAll();
    EXPECT_FALSE(panel->LoopIsOn());
    EXPECT_FALSE(panel->CyclingIsOn());
    EXPECT_TRUE(panel->cycleOff->Owner().ActiveSelf());
    EXPECT_FALSE(panel->loopOn->Owner().ActiveSelf());
    EXPECT_FALSE(panel->IsConfigured());

    Configure({slide, grow});
    Press(panel->loopOff);
    Press(panel->cycleOff);
    Run(1.5);
    // 1.5 s into the cycle, so the reset lands in the middle of Grow and has a clip to stop.
    ASSERT_EQ(Playing(), Names{"Grow"});
    panel->ResetAll();
    EXPECT_FALSE(panel->LoopIsOn());
    EXPECT_FALSE(panel->CyclingIsOn());
    EXPECT_TRUE(panel->loopOff->Owner().ActiveSelf());
    EXPECT_FALSE(panel->cycleOn->Owner().ActiveSelf());
    EXPECT_EQ(Playing(), Names{});
    EXPECT_FLOAT_EQ(PartScale(), 2.0f);
    for (std::size_t index : {0u, 1u}) {
        EXPECT_FALSE(Toggle(index).IsOn());
        EXPECT_TRUE(Toggle(index).interactable);
        EXPECT_FALSE(Track(index).disabled->ActiveSelf());
    }
    // Longer than a whole pass of 3 s, so a cycle that had survived the reset would have played
    // something by now.
    Run(4.0);
    EXPECT_EQ(Playing(), Names{}) << "the cycle left off";
}

TEST_F(AnimationPanelTest, TheRoutinesEndWithThePanelOrTheAnimation) {
    struct Case {
        const char* gone;
        bool panel;
    };
    // The animation comes second because both cases use the fixture's single one and it is not
    // rebuilt.
    for (const Case& item : {Case{"the panel", true}, Case{"the animation", false}}) {
        SCOPED_TRACE(item.gone);
        // The host outlives both cases, so its end cannot clear the routines away. The scheduler
        // has to come back to this count because the routines notice what is gone.
        const std::size_t before = world.GetScheduler().Count();
        UI_VistriumAnimations& cycling = BuildAnimationPanel(world, nullptr);
        cycling.routineHost = host;
        cycling.ConfigureAnimations({slide, grow}, anim, nullptr);
        ASSERT_TRUE(cycling.cycleOff->Click());
        Run(0.5);
        // Shows that routines were running before anything is destroyed; without this, the equal
        // counts at the end would prove nothing.
        EXPECT_GT(world.GetScheduler().Count(), before);
        if (item.panel) {
            world.Destroy(cycling.Owner());
        } else {
            world.Destroy(*anim);
        }
        Run(2.5);
        EXPECT_EQ(world.GetScheduler().Count(), before);
    }
}

}  // namespace
