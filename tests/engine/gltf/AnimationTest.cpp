/*
 * Tests keyframe sampling on bare channels first, then playback of clips on an imported box model.
 * The fixture parses and instantiates the model, and the tests then drive its Animation by name
 * while world.Step moves time and the box's transform shows the sampled pose. Move runs for 2 s
 * over translation, Turn has rotation keys at 0 and 1 s, and Grow runs for 2 s over scale. A
 * clip's wrap mode is taken when it is added, so tests that need another mode must re-add the clip
 * before playing it.
 */
#include "tests/engine/gltf/GltfFixtures.h"

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/gltf/GltfImporter.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine::gltf {
namespace {

// Compares within a few units in the last place, which the simple key values used here allow.
void ExpectVector(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(AnimationChannelTest, SamplesEachInterpolationExactly) {
    AnimationChannel linear;
    linear.times = {0, 1, 2};
    linear.values = {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 4, 0, 0}};
    // Copies the keys of linear, so the two differ in interpolation alone.
    AnimationChannel step = linear;
    step.interpolation = Interpolation::Step;
    AnimationChannel cubic;
    cubic.interpolation = Interpolation::CubicSpline;
    cubic.times = {0, 2};
    // in-tangent, value, out-tangent per key; tangents are per second, so over a 2 s span the
    // out-tangent (1,0,0) adds 0.25 in x at the middle and the in-tangent (0,1,0) takes 0.25 off y.
    cubic.values = {{0, 0, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 0},
                    {0, 1, 0, 0}, {3, 3, 3, 0}, {0, 0, 0, 0}};
    struct Case {
        const char* name;
        // A reference, so the channels above must stay alive while the table is used.
        const AnimationChannel& channel;
        float time;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"linear before the first key", linear, -1.0f, {0, 0, 0}},
        {"linear inside the first segment", linear, 0.5f, {1, 0, 0}},
        {"linear inside the second segment", linear, 1.5f, {2, 2, 0}},
        {"linear on a key", linear, 1.0f, {2, 0, 0}},
        {"linear after the last key", linear, 5.0f, {2, 4, 0}},
        {"step holds the earlier key", step, 0.99f, {0, 0, 0}},
        {"step takes the key at its time", step, 1.0f, {2, 0, 0}},
        {"step after the last key", step, 3.0f, {2, 4, 0}},
        {"cubic at the first key", cubic, 0.0f, {1, 1, 1}},
        {"cubic in the middle", cubic, 1.0f, {2.25f, 1.75f, 2.0f}},
        {"cubic at the last key", cubic, 2.0f, {3, 3, 3}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExpectVector(glm::vec3(entry.channel.Sample(entry.time)), entry.expected);
    }
}

TEST(AnimationChannelTest, LinearRotationsAreSphericalAndNormalised) {
    AnimationChannel rotation;
    rotation.property = AnimatedProperty::Rotation;
    rotation.times = {0, 1};
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // Channel values are in the order x, y, z, w, so {0, 0, 0, 1} is no rotation.
    rotation.values = {{0, 0, 0, 1}, {quarter.x, quarter.y, quarter.z, quarter.w}};
    const glm::vec4 half = rotation.Sample(0.5f);
    const glm::quat expected = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(half.y, expected.y, 1e-6);
    EXPECT_NEAR(half.w, expected.w, 1e-6);
    // Averaging the components would give y = 0.354 and w = 0.854, a length of only 0.924. Such a
    // quaternion would not be a pure rotation.
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-6);
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Result<ParsedModel> parsed = GltfImporter::ParseGlb(test::AnimatedBoxModel().Glb());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // animation and box without checking them.
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        imported = GltfImporter::Instantiate(world, *parsed, nullptr);
        animation = imported.animation;
        // Must come before the first Step, or the default clip would start by itself and mix with
        // what a test plays.
        animation->playAutomatically = false;
        box = &imported.root->Child(0);
        // A step of no length gets the component past its first frame without moving time.
        world.Step(0.0);
    }
    // Re-adds the clip as the animation panel does, so that the state takes the clip's wrap mode.
    void ReAdd(const char* name, WrapMode mode) {
        // Fetched before RemoveClip, since the name no longer finds the clip after that.
        auto clip = animation->GetClip(name);
        animation->RemoveClip(name);
        clip->wrapMode = mode;
        animation->AddClip(clip, name);
    }

    ManualClock clock;
    World world{clock};
    ImportedScene imported;
    // This and box point at objects that belong to the world.
    Animation* animation = nullptr;
    SceneObject* box = nullptr;
};

TEST_F(AnimationTest, OncePlaysToItsLastFrameThenStopsAndRewinds) {
    ReAdd("Move", WrapMode::Once);
    ASSERT_TRUE(animation->Play("Move"));
    world.Step(0.5);
    ExpectVector(box->transform.localPosition, {1, 0, 0});
    EXPECT_TRUE(animation->IsPlaying("Move"));
    // Time reaches 2.5 s, past the end at 2 s. The last key is still applied before the clip
    // stops.
    world.Step(2.0);
    ExpectVector(box->transform.localPosition, {2, 4, 0});
    EXPECT_FALSE(animation->IsPlaying("Move"));
    // The state is rewound but the box is not: it keeps the last pose, also over the next step.
    EXPECT_FLOAT_EQ(animation->GetState("Move")->time, 0.0f);
    world.Step(0.5);
    ExpectVector(box->transform.localPosition, {2, 4, 0});
}

TEST_F(AnimationTest, LoopWrapsPastItsEndAndKeepsPlaying) {
    ReAdd("Move", WrapMode::Loop);
    ASSERT_TRUE(animation->Play("Move"));
    world.Step(2.0);
    world.Step(0.5);
    // 2.5 s wraps to 0.5 s, a quarter of the way through, where x is halfway from 0 to 2.
    ExpectVector(box->transform.localPosition, {1, 0, 0});
    EXPECT_TRUE(animation->IsPlaying("Move"));
}

TEST_F(AnimationTest, WrapModeIsTakenWhenTheClipIsAdded) {
    animation->GetClip("Move")->wrapMode = WrapMode::Loop;  // not re-added: the state keeps Default
    animation->Play("Move");
    // Past the end of the 2 s clip. A looping state would still be playing, so this shows that
    // Default plays once.
    world.Step(2.5);
    EXPECT_FALSE(animation->IsPlaying("Move"));
    // Pins the numbers themselves, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(WrapMode::Once), 1);
    EXPECT_EQ(static_cast<int>(WrapMode::Loop), 2);
}

TEST_F(AnimationTest, RewindPlaySampleStopShowsTheFirstFrameAndStandsStill) {
    ReAdd("Move", WrapMode::Loop);
    animation->Play("Move");
    world.Step(1.5);
    ExpectVector(box->transform.localPosition, {2, 2, 0});
    animation->Rewind("Move");
    animation->Play("Move");
    // Writes the pose at time 0 right away, with no Step, so the box is back on its first frame
    // before Stop takes the clip out of play.
    animation->Sample();
    animation->Stop("Move");
    ExpectVector(box->transform.localPosition, {0, 0, 0});
    world.Step(0.5);
    ExpectVector(box->transform.localPosition, {0, 0, 0});
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, PlayStopsTheOtherClipsAndUnknownNamesAreRefused) {
    animation->Play("Move");
    animation->Play("Grow");
    EXPECT_FALSE(animation->IsPlaying("Move"));
    EXPECT_TRUE(animation->IsPlaying("Grow"));
    world.Step(1.0);
    // The middle of the cubic clip, the same values that the channel test expects at 1 s.
    ExpectVector(box->transform.localScale, {2.25f, 1.75f, 2.0f});
    EXPECT_FALSE(animation->Play("Missing"));
    // Removing a clip that is playing also ends its playback.
    animation->RemoveClip("Grow");
    EXPECT_EQ(animation->GetClip("Grow"), nullptr);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, StepRotationHoldsUntilItsKey) {
    animation->Play("Turn");
    world.Step(0.75);
    EXPECT_FLOAT_EQ(box->transform.localRotation.w, 1.0f);
    // The new speed counts from the next step on; the 0.75 s already played stays as it is.
    animation->GetState("Turn")->speed = 2.0f;
    world.Step(0.25);  // 0.75 + 0.5: past the key at 1 s
    EXPECT_NEAR(box->transform.localRotation.y, 0.70710677f, 1e-6);
}

TEST_F(AnimationTest, PlaysTheDefaultClipWhenItStartsAutomatically) {
    const Result<ParsedModel> parsed = GltfImporter::ParseGlb(test::AnimatedBoxModel().Glb());
    ASSERT_TRUE(parsed);
    // A second import into the same world, this time with playAutomatically left as it comes. Its
    // first step both starts the clip and moves it on by 0.5 s.
    const ImportedScene other = GltfImporter::Instantiate(world, *parsed, nullptr);
    world.Step(0.5);
    EXPECT_TRUE(other.animation->IsPlaying("Move"));
    ExpectVector(other.root->Child(0).transform.localPosition, {1, 0, 0});
}

}  // namespace
}  // namespace engine::gltf
