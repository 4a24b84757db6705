/*
 * Evaluates keyframed channels and writes the results into object transforms. SampleAnimation
 * resolves each channel's object, asks the channel for its value at the given time and stores it
 * in the matching local property. Values travel as four-component vectors whatever the property,
 * and rotations become quaternions only for interpolation, normalising and the final write.
 */
#include "engine/gltf/AnimationClip.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace engine::gltf {
namespace {

// The glm constructor takes w first, while the vectors keep it last.
glm::quat ToQuaternion(const glm::vec4& value) {
    return glm::quat(value.w, value.x, value.y, value.z);
}

glm::vec4 FromQuaternion(const glm::quat& rotation) {
    return glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w);
}

glm::vec4 Normalised(const glm::vec4& rotation) {
    return FromQuaternion(glm::normalize(ToQuaternion(rotation)));
}

}  // namespace

glm::vec4 AnimationChannel::Sample(float time) const {
    const std::size_t keys = times.size();
    const std::size_t perKey = interpolation == Interpolation::CubicSpline ? 3 : 1;
    // Too few values for the keys would make the reads below run past the end, so such a channel
    // yields this fixed value, the identity when read as a rotation.
    if (keys == 0 || values.size() < keys * perKey) return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // For CubicSpline the value is the middle of three entries: key 2 is at index 7.
    auto valueAt = [&](std::size_t key) { return values[key * perKey + (perKey == 3 ? 1 : 0)]; };
    const bool rotation = property == AnimatedProperty::Rotation;
    auto finish = [&](const glm::vec4& value) { return rotation ? Normalised(value) : value; };

    if (time <= times.front()) return finish(valueAt(0));
    if (time >= times.back()) return finish(valueAt(keys - 1));
    // The segment [times[k], times[k + 1]) that holds `time`.
    const std::size_t next = static_cast<std::size_t>(
        std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // The two early returns leave a time strictly between the first and last key, so next is at
    // least 1 and within range. With keys at 0, 1 and 2, time 1 gives next 2 and key 1.
    const std::size_t key = next - 1;
    const float span = times[next] - times[key];
    if (interpolation == Interpolation::Step || span <= 0.0f) return finish(valueAt(key));
    const float u = (time - times[key]) / span;

    if (interpolation == Interpolation::Linear) {
        if (rotation) {
            return FromQuaternion(glm::normalize(
                glm::slerp(ToQuaternion(valueAt(key)), ToQuaternion(valueAt(next)), u)));
        }
        return valueAt(key) + (valueAt(next) - valueAt(key)) * u;
    }

    // Cubic Hermite spline: tangents are per second, so they scale with the segment's span.
    const glm::vec4 startValue = values[key * 3 + 1];
    const glm::vec4 startOut = values[key * 3 + 2] * span;
    const glm::vec4 endIn = values[next * 3] * span;
    const glm::vec4 endValue = values[next * 3 + 1];
    const float u2 = u * u;
    const float u3 = u2 * u;
    // At u = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, in the order of the terms. At u = 0
    // only the start value counts.
    const glm::vec4 value = (2.0f * u3 - 3.0f * u2 + 1.0f) * startValue +
                            (u3 - 2.0f * u2 + u) * startOut + (-2.0f * u3 + 3.0f * u2) * endValue +
                            (u3 - u2) * endIn;
    return finish(value);
}

float AnimationClip::Length() const {
    float length = 0.0f;
    for (const AnimationChannel& channel : channels) {
        // Key times do not decrease, so each channel's last key is its latest.
        if (!channel.times.empty()) length = std::max(length, channel.times.back());
    }
    return length;
}

void AnimationClip::SampleAnimation(SceneObject& root, float time) const {
    for (const AnimationChannel& channel : channels) {
        SceneObject* target = channel.target.Get();
        // A bound target takes precedence over the path. A channel whose object cannot be found is
        // skipped and the rest still apply.
        if (!target) target = channel.path.empty() ? &root : root.FindChild(channel.path);
        if (!target) continue;
        const glm::vec4 value = channel.Sample(time);
        switch (channel.property) {
            case AnimatedProperty::Translation:
                target->transform.localPosition = glm::vec3(value);
                break;
            case AnimatedProperty::Rotation:
                target->transform.localRotation = ToQuaternion(value);
                break;
            case AnimatedProperty::Scale:
                target->transform.localScale = glm::vec3(value);
                break;
        }
    }
}

}  // namespace engine::gltf
