#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>

// The interpolations and angle conventions the comfort behaviours ease with. Euler angles are in
// degrees, from 0 to 360, applied z first, then x, then y (roll, pitch, yaw); +z is forward.
namespace comfort {

// Turns `from` toward `to` along the great arc between their directions while their lengths
// change linearly; `t` is not clamped, so it may overshoot. Opposite directions turn about an
// axis across them; a zero vector makes it a straight interpolation.
glm::vec3 SlerpUnclamped(const glm::vec3& from, const glm::vec3& to, float t);
// The shortest-arc spherical interpolation of two rotations, `t` not clamped; the result is
// normalised.
glm::quat SlerpUnclamped(const glm::quat& from, const glm::quat& to, float t);
float Clamp01(float value);

glm::vec3 EulerAngles(const glm::quat& rotation);
glm::quat FromEuler(const glm::vec3& degrees);
// The rotation whose forward is `forward` with its up toward `up`; none for a zero forward.
std::optional<glm::quat> LookRotation(const glm::vec3& forward,
                                      const glm::vec3& up = {0.0f, 1.0f, 0.0f});
// A finite rotation of unit length; a rotation that is not is refused (none).
std::optional<glm::quat> Usable(const glm::quat& rotation);

}  // namespace comfort
