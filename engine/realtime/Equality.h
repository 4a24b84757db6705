#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <string>

namespace engine::realtime {

// Two vectors are equal when their squared distance is below this (single precision: one
// representable step below the float nearest to 1e-10).
inline constexpr float VECTOR_EQUAL_SQUARED_DISTANCE = 9.99999944e-11f;
// Two rotations are equal when their four-component dot product is above this (0.999999 taken
// as a float).
inline constexpr float ROTATION_EQUAL_DOT = 0.99999899f;

// The equality rules of realtime properties: a setter ignores a value equal to the current one.
// Every comparison is computed in single precision.
bool ValuesEqual(std::int32_t a, std::int32_t b);
bool ValuesEqual(std::int64_t a, std::int64_t b);
bool ValuesEqual(bool a, bool b);
bool ValuesEqual(float a, float b);
// Ordinal comparison; two missing strings are equal, a missing one differs from an empty one.
bool ValuesEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);
bool ValuesEqual(const glm::vec3& a, const glm::vec3& b);
bool ValuesEqual(const glm::quat& a, const glm::quat& b);

}  // namespace engine::realtime
