/*
 * Supplies the easing and angle arithmetic for the comfort behaviours, as free functions without
 * state. Interpolations take unclamped fractions, so callers wanting no overshoot pass theirs
 * through Clamp01. LookRotation and Usable return none for input that gives no rotation, and the
 * caller must handle that.
 */
#include "src/rig/comfort/ComfortMath.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace comfort {
namespace {

constexpr float TINY = 1e-6f;

// fmod keeps the sign, so -90 stays -90 and becomes 270 here.
float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    // Rounding can leave a hair below 360.
    return wrapped >= 360.0f - 1e-4f ? 0.0f : wrapped;
}

}  // namespace

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Direction and length are eased apart: halfway from (2, 0, 0) to (0, 4, 0) the direction has
// turned 45 degrees and the length is 3.
glm::vec3 SlerpUnclamped(const glm::vec3& from, const glm::vec3& to, float t) {
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    if (fromLength < TINY || toLength < TINY) return from + (to - from) * t;
    const glm::vec3 a = from / fromLength;
    const glm::vec3 b = to / toLength;
    const float cosine = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float length = fromLength + (toLength - fromLength) * t;
    // Nearly equal directions give no dependable cross product for an axis, so they are blended
    // straight.
    if (angle < TINY) return glm::normalize(a + (b - a) * t) * length;
    glm::vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < TINY) {
        // Opposite directions: any axis across them gives a great arc.
        axis = glm::cross(a, std::abs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    }
    axis = glm::normalize(axis);
    return glm::angleAxis(angle * t, axis) * a * length;
}

glm::quat SlerpUnclamped(const glm::quat& from, const glm::quat& to, float t) {
    glm::quat target = to;
    // q and -q are the same rotation, and a negative dot means the long way round. A cosine of
    // -0.5 would turn 240 degrees; negating the target makes it 120.
    float cosine = glm::dot(from, to);
    if (cosine < 0.0f) {
        target = -to;
        cosine = -cosine;
    }
    glm::quat result;
    // The sine goes to zero as the rotations meet, so a straight blend avoids dividing by it.
    if (cosine > 1.0f - TINY) {
        result = from + (target - from) * t;
    } else {
        const float angle = std::acos(std::min(cosine, 1.0f));
        const float sine = std::sin(angle);
        result =
            from * (std::sin((1.0f - t) * angle) / sine) + target * (std::sin(t * angle) / sine);
    }
    const float length = glm::length(result);
    return length > TINY ? result / length : from;
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // m[column][row]; the rotation is Ry * Rx * Rz.
    const float sinePitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinePitch);
    float y = 0.0f;
    float z = 0.0f;
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about the same line and
    // the atan2 arguments fade to nothing. Roll is then set to 0 and yaw takes the whole turn.
    if (std::abs(sinePitch) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat FromEuler(const glm::vec3& degrees) {
    const glm::vec3 radians = glm::radians(degrees);
    return glm::normalize(glm::angleAxis(radians.y, glm::vec3(0, 1, 0)) *
                          glm::angleAxis(radians.x, glm::vec3(1, 0, 0)) *
                          glm::angleAxis(radians.z, glm::vec3(0, 0, 1)));
}

std::optional<glm::quat> LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float length = glm::length(forward);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > TINY) || !std::isfinite(length)) return std::nullopt;
    const glm::vec3 direction = forward / length;
    glm::vec3 upward = up;
    // An up that is parallel to the direction, or zero, fixes no roll. Looking along (0, 1, 0)
    // with the default up, +z takes its place.
    if (glm::length(glm::cross(direction, upward)) < TINY)
        upward = std::abs(direction.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::quatLookAtLH(direction, upward));
}

std::optional<glm::quat> Usable(const glm::quat& rotation) {
    // A length of 1.0005 is accepted and rescaled, 0.99 is refused, and so is an all-zero
    // quaternion.
    const float length = glm::length(rotation);
    if (!std::isfinite(length) || std::abs(length - 1.0f) > 1e-3f) return std::nullopt;
    return rotation / length;
}

}  // namespace comfort
