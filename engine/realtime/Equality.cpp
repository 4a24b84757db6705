/*
 * Decides whether two property values count as equal: exactly for numbers, flags and strings,
 * within a tolerance for vectors and rotations.
 */
#include "engine/realtime/Equality.h"

namespace engine::realtime {

bool ValuesEqual(std::int32_t a, std::int32_t b) {
    return a == b;
}
bool ValuesEqual(std::int64_t a, std::int64_t b) {
    return a == b;
}
bool ValuesEqual(bool a, bool b) {
    return a == b;
}
bool ValuesEqual(float a, float b) {
    return a == b;
}

bool ValuesEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}

bool ValuesEqual(const glm::vec3& a, const glm::vec3& b) {
    // Spelled out so that every step stays in float, whatever glm's build options.
    float x = a.x - b.x;
    float y = a.y - b.y;
    float z = a.z - b.z;
    float squared = x * x + y * y + z * z;
    // A NaN component makes this false, so such a vector differs even from itself.
    return squared < VECTOR_EQUAL_SQUARED_DISTANCE;
}

bool ValuesEqual(const glm::quat& a, const glm::quat& b) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Assumes unit quaternions, since the dot product grows with their lengths.
    return dot > ROTATION_EQUAL_DOT;
}

}  // namespace engine::realtime
