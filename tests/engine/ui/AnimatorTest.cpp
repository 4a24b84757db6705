/*
 * Drives an Animator through bool parameters on a hand-stepped world and checks which clips start,
 * end or are cut, and how far a fade has moved the opacity. A clip plays when its parameter
 * changes to the clip's value: on an active object the start is reported inside SetBool itself,
 * and later steps carry the clip to its end. The fixture's listeners write starts and ends to one
 * journal, so comparing it checks their order too.
 */
#include "engine/core/World.h"
#include "engine/ui/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AnimatorTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;
    ManualClock clock;
    World world{clock};
    SceneObject& vignette = world.CreateObject("Vignette");
    Animator& animator = vignette.AddComponent<Animator>();

    void SetUp() override {
        animator.AddClip({"FadeIn", "Fade In", true, 1.0});
        animator.AddClip({"FadeOut", "Fade Out", true, 0.5});
        for (const char* clip : {"FadeIn", "FadeOut"}) {
            std::string name = clip;
            animator.ClipStarted(name).AddListener(
                [this, name] { journal.push_back(name + " start"); });
            animator.ClipEnded(name).AddListener(
                [this, name] { journal.push_back(name + " end"); });
        }
    }

    // Steps of 0.25 s add up exactly in binary floating point, so four of them reach a clip's end
    // at 1.0 s with no rounding short of it.
    void Frames(int count, double delta = 0.25) {
        for (int index = 0; index < count; ++index) world.Step(delta);
    }
};

TEST_F(AnimatorTest, ClipStartsAtOnceAndEndsAfterItsDuration) {
    animator.SetBool("Fade In", true);
    EXPECT_THAT(journal, ElementsAre("FadeIn start"));
    EXPECT_TRUE(animator.GetBool("Fade In"));
    Frames(3);  // 0.75 s
    EXPECT_THAT(journal, ElementsAre("FadeIn start"));
    Frames(1);  // 1.0 s
    EXPECT_THAT(journal, ElementsAre("FadeIn start", "FadeIn end"));
    EXPECT_TRUE(animator.PlayingClip().empty());

    // The same value again is no change and plays nothing.
    animator.SetBool("Fade In", true);
    // Two seconds, twice the clip's length: a replay would have added both its start and its end
    // by now.
    Frames(8);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(AnimatorTest, ANewClipCutsThePlayingOneShort) {
    animator.SetBool("Fade In", true);
    Frames(2);
    animator.SetBool("Fade In", false);
    animator.SetBool("Fade Out", true);
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("FadeIn start", "FadeOut start"));
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("FadeIn start", "FadeOut start", "FadeOut end"));
    // FadeIn's own end would have fallen due at 1.0 s, within these frames; a cut clip never
    // reports one.
    Frames(8);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(AnimatorTest, ParameterSetWhileInactivePlaysOnActivation) {
    vignette.SetActive(false);
    animator.SetBool("Fade Out", true);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(animator.GetBool("Fade Out"));
    vignette.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("FadeOut start"));
    Frames(2);
    EXPECT_THAT(journal, ElementsAre("FadeOut start", "FadeOut end"));
}

TEST_F(AnimatorTest, AFadeEasesTheOpacityOverItsClipAndACutFadeStaysWhereItGot) {
    Animator& fader = world.CreateObject("Environment").AddComponent<Animator>();
    fader.AddClip({"Fade Out", "Fade", true, 1.0, 0.0f});
    fader.AddClip({"Fade In", "Fade", false, 1.0, 1.0f});
    fader.AddClip({"Wave", "Wave", true, 1.0});  // moves nothing of the opacity
    EXPECT_FLOAT_EQ(fader.Opacity(), 1.0f) << "shown until a fade plays";

    fader.SetBool("Fade", true);
    Frames(1);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.75f) << "evenly over the clip's second";
    Frames(5);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.0f) << "and no further";

    fader.SetBool("Fade", false);
    Frames(2);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.5f);
    fader.SetBool("Wave", true);
    Frames(4);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.5f) << "cut short by a clip without a fade";

    // The fade sets out from 0.5 and still takes its full second, so a quarter of it leaves 0.5 *
    // 0.75 = 0.375.
    fader.SetBool("Fade", true);
    Frames(1);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.375f) << "from where it stood";
    fader.Owner().SetActive(false);
    // A full second while inactive would have finished the fade at 0 had it gone on running.
    Frames(4);
    fader.Owner().SetActive(true);
    EXPECT_FLOAT_EQ(fader.Opacity(), 0.375f) << "cut short by the disable";
}

}  // namespace
}  // namespace engine::ui
