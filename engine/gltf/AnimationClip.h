#pragma once

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace engine::gltf {

// How a clip's time runs past its end. The numbers are the engine's clip wrap modes: Once 1 and
// Loop 2 are the ones the app uses; Default plays like Once.
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

enum class AnimatedProperty { Translation, Rotation, Scale };

enum class Interpolation { Linear, Step, CubicSpline };

// The keyframes of one property of one object.
struct AnimationChannel {
    // The animated object, relative to the object that plays the clip ("Body/Wheel"; "" is that
    // object itself). Used when `target` is not set.
    std::string path;
    // The animated object itself; the importer binds its channels this way, so that objects of
    // equal names cannot be mixed up.
    Handle<SceneObject> target;
    AnimatedProperty property = AnimatedProperty::Translation;
    Interpolation interpolation = Interpolation::Linear;
    // Key times in seconds, not decreasing.
    std::vector<float> times;
    // One value per key (x, y, z for translation and scale; x, y, z, w for a rotation); with
    // CubicSpline three per key: in-tangent, value, out-tangent.
    std::vector<glm::vec4> values;

    // The value at `time`: the first key's before it, the last key's after the last. Rotations
    // come back normalised.
    glm::vec4 Sample(float time) const;
};

// Keyframed transform animation of an object and its descendants, played by an Animation
// component. Clips are shared: the wrap mode set here is what an Animation takes when the clip is
// added to it.
class AnimationClip {
public:
    std::string name;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<AnimationChannel> channels;

    // The time of the last key over all channels; 0 without keys.
    float Length() const;
    // Puts every animated object of `root` into its pose at `time` (no wrapping).
    void SampleAnimation(SceneObject& root, float time) const;
};

}  // namespace engine::gltf
