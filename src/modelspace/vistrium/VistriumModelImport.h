#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/gltf/ParsedModel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A model's file made into scene objects: read and parsed on a worker, so that a large file never
// holds up a frame, then built under its wrapper. The manager's load awaits both steps.
class VistriumModelImport {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    // Parses the file at `path` by its lower-cased extension: ".glb" as GLB, ".gltf" as glTF text
    // (which must carry its buffers inside); any other extension fails. `fileBytes`, when given,
    // are the bytes the download has just written there, parsed in place of a read back.
    static engine::Routine<engine::Result<engine::gltf::ParsedModel>> LoadModelAsync(
        std::filesystem::path path, std::string extension,
        std::shared_ptr<const std::string> fileBytes = {});

    // Builds the model's main scene under `wrapper` and gives its animation clips (none when it
    // has none). The parsed model is let go when this ends: the scene holds what it needs.
    static engine::Routine<Clips> InstantiateModelAsync(
        engine::gltf::ParsedModel model, engine::Handle<engine::SceneObject> wrapper);
};
