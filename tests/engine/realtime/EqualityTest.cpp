/*
 * Pins down when two values count as equal: vectors by squared distance, rotations by dot product,
 * scalars and strings by exact comparison. Both thresholds are strict and meant in single
 * precision, so the cases are built from neighbouring floats instead of rounded decimals. Vector
 * and rotation cases are also run with the arguments swapped, since equality must not depend on
 * their order.
 */
#include "engine/realtime/Equality.h"
#include "engine/realtime/WireValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

TEST(EqualityTest, ThresholdsAreTheSinglePrecisionValues) {
    // One representable step below the float nearest to 1e-10.
    EXPECT_EQ(VECTOR_EQUAL_SQUARED_DISTANCE, std::nextafter(1e-10f, 0.0f));
    // 0.999999 taken as a float.
    EXPECT_EQ(ROTATION_EQUAL_DOT, static_cast<float>(0.999999));
}

TEST(EqualityTest, VectorsAreEqualBelowTheSquaredDistanceThreshold) {
    // Offsets along x whose square lands on either side of the threshold, computed in float.
    float atThreshold = std::sqrt(VECTOR_EQUAL_SQUARED_DISTANCE);
    // The rounded square root may square to slightly less than the threshold. Stepping up one
    // float at a time finds a value whose square reaches it, and `below` is then its lower
    // neighbour.
    while (atThreshold * atThreshold < VECTOR_EQUAL_SQUARED_DISTANCE) {
        atThreshold = std::nextafter(atThreshold, 1.0f);
    }
    float below = std::nextafter(atThreshold, 0.0f);
    struct Case {
        std::string name;
        glm::vec3 a, b;
        bool equal;
    };
    // Over three axes, 5e-6 gives 3 * 2.5e-11 = 7.5e-11, below 1e-10, while 6e-6 gives 1.08e-10,
    // above it. Near 1000 neighbouring floats are about 6.1e-5 apart, whose square of 3.7e-9 is
    // far over the threshold, so out there the smallest possible move already counts as a change.
    std::vector<Case> cases = {
        {"identical", {1, 2, 3}, {1, 2, 3}, true},
        {"just below the threshold", {0, 0, 0}, {below, 0, 0}, true},
        {"at the threshold", {0, 0, 0}, {atThreshold, 0, 0}, false},
        {"spread over three axes, below", {0, 0, 0}, {5e-6f, 5e-6f, 5e-6f}, true},
        {"spread over three axes, above", {0, 0, 0}, {6e-6f, 6e-6f, 6e-6f}, false},
        {"far from the origin, one float step",
         {1000, 0, 0},
         {std::nextafter(1000.0f, 2000.0f), 0, 0},
         false},
        {"1e-5 apart", {0, 0, 0}, {1e-5f, 0, 0}, false},
        {"signed zeros", {0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValuesEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(ValuesEqual(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

TEST(EqualityTest, RotationsAreEqualAboveTheDotProductThreshold) {
    // Rotations about x by a small angle: dot = cos(angle / 2) with the identity.
    auto aboutX = [](float halfAngleCosine) {
        // Makes the quaternion unit length: the squares of sine and cosine add up to 1. The
        // constructor takes w first.
        float sine = std::sqrt(1.0f - halfAngleCosine * halfAngleCosine);
        return glm::quat(halfAngleCosine, sine, 0.0f, 0.0f);
    };
    glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        std::string name;
        glm::quat a, b;
        bool equal;
    };
    // The dot product is used with its sign, so a quaternion and its negation are unequal although
    // they describe the same rotation. All-zero rotations give 0 and are unequal even to
    // themselves.
    std::vector<Case> cases = {
        {"identical", identity, identity, true},
        {"dot one step above the threshold", identity,
         glm::quat(std::nextafter(ROTATION_EQUAL_DOT, 1.0f), 0, 0, 0), true},
        {"dot exactly at the threshold", identity, glm::quat(ROTATION_EQUAL_DOT, 0, 0, 0), false},
        {"dot 0.999999 as written", identity, glm::quat(0.999999f, 0, 0, 0), false},
        {"small turn, dot above", identity, aboutX(0.9999995f), true},
        {"larger turn, dot below", identity, aboutX(0.999990f), false},
        {"the same rotation negated (dot -1)", identity, glm::quat(-1.0f, 0, 0, 0), false},
        {"all-zero rotations (dot 0)", glm::quat(0, 0, 0, 0), glm::quat(0, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValuesEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(ValuesEqual(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

TEST(EqualityTest, ScalarsAndStrings) {
    EXPECT_TRUE(ValuesEqual(std::int32_t{5}, std::int32_t{5}));
    // As floats both numbers would round to 2^40 and look equal.
    EXPECT_FALSE(ValuesEqual(std::int64_t{1} << 40, (std::int64_t{1} << 40) + 1));
    EXPECT_TRUE(ValuesEqual(0.0f, -0.0f));
    EXPECT_FALSE(ValuesEqual(NAN, NAN));
    EXPECT_TRUE(ValuesEqual(RealtimeString{}, RealtimeString{}));
    // A missing string and an empty one are different values, so changing one into the other is a
    // change.
    EXPECT_FALSE(ValuesEqual(RealtimeString{}, RealtimeString{""}));
    EXPECT_TRUE(ValuesEqual(RealtimeString{""}, RealtimeString{""}));
    // Ordinal: no case folding, no normalisation.
    EXPECT_FALSE(ValuesEqual(RealtimeString{"Ada"}, RealtimeString{"ada"}));
    // Both sides display as an accented e, one as a single code point and the other as a letter
    // with a combining mark; their bytes differ.
    EXPECT_FALSE(ValuesEqual(RealtimeString{"\xC3\xA9"}, RealtimeString{"e\xCC\x81"}));
}

}  // namespace
}  // namespace engine::realtime
