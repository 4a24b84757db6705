#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/core/WorkerPool.h"
#include "engine/gltf/Forward.h"
#include "engine/gltf/ParsedModel.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gltf {

// What one model may ask of a headset beyond the importer's fixed memory budget. Every headset of
// a room loads every spawned model, so one file must not be able to stall or exhaust them all.
struct ImportLimits {
    static constexpr std::uint64_t DEFAULT_MAX_OBJECTS = 100000;

    // The scene objects the main scene may become, its root included. glTF instancing counts per
    // instance: a root listed twice, or a node reached twice, counts twice.
    std::uint64_t maxObjects = DEFAULT_MAX_OBJECTS;
};

// What Instantiate built. The pointers are for the caller's next steps in the same frame; keep
// Handles beyond it.
struct ImportedScene {
    // The main scene as one object under the given parent.
    SceneObject* root = nullptr;
    // On the root when the model has clips; none otherwise.
    Animation* animation = nullptr;
    // Every clip of the model, in file order (empty when it has none).
    std::vector<std::shared_ptr<AnimationClip>> clips;
};

// Reads glTF 2.0 (GLB bytes or self-contained glTF JSON) into a ParsedModel and builds scene
// objects from it. Parsing touches no scene, so it may run on a worker; instancing runs on the
// main thread. Only the GLB's own buffer and data: URIs are read: a file that names an external
// buffer or image is refused, and nothing here opens a file. The JSON's nesting is bounded before
// it is parsed, it is parsed once, and every index, offset and count is checked before data is
// read, so a malformed or hostile file is a failure value. The objects the main scene becomes are
// counted before anything is built, against `limits`.
class GltfImporter {
public:
    static Result<ParsedModel> ParseGlb(std::span<const std::uint8_t> bytes,
                                        const ImportLimits& limits = {});
    static Result<ParsedModel> ParseGltfText(std::string_view text,
                                             const ImportLimits& limits = {});

    // The same on a worker of `pool`; poll the job or co_await it from a routine.
    static WorkerJob<Result<ParsedModel>> ParseGlbAsync(std::vector<std::uint8_t> bytes,
                                                        WorkerPool& pool = WorkerPool::Shared(),
                                                        const ImportLimits& limits = {});
    static WorkerJob<Result<ParsedModel>> ParseGltfTextAsync(
        std::string text, WorkerPool& pool = WorkerPool::Shared(), const ImportLimits& limits = {});

    // Builds the model's main scene under `parent` (none: as a root): an object per node with
    // its name and transform, a MeshFilter and MeshRenderer (one material slot per primitive)
    // per node with a mesh, and an Animation holding every clip on the root.
    static ImportedScene Instantiate(World& world, const ParsedModel& model, SceneObject* parent);
};

}  // namespace engine::gltf
