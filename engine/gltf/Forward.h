/*
 * Forward declarations that let headers name the glTF types without including their definitions.
 */
#pragma once

namespace engine::gltf {

class Animation;
struct AnimationChannel;
class AnimationClip;
struct AnimationState;
class GltfImporter;
struct ImportedScene;
struct ParsedModel;
enum class AnimatedProperty;
enum class Interpolation;
enum class WrapMode;

}  // namespace engine::gltf
