#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/gltf/ParsedModel.h"
#include "engine/net/HttpOperation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A model's file made into scene objects: read and parsed on a worker, so that a large file never
// holds up a frame, then built under its wrapper. The manager's load awaits both steps.
class VistriumModelImport {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    // Parses the file at `path` by its lower-cased extension: ".glb" as GLB, ".gltf" as glTF text
    // (which must carry its buffers inside); any other extension fails.
    static engine::Routine<engine::Result<engine::gltf::ParsedModel>> LoadModelAsync(
        std::filesystem::path path, std::string extension);

    // Downloads `url` (no bearer header) to `path` and parses what arrives as LoadModelAsync
    // would the file: the parse starts on a worker the moment the last byte is written and is
    // given as soon as it is done, while the file may still be on its way to the disk (`file`,
    // for KeepFileAsync). None when the download fails before that (logged; nothing is left at
    // `path`).
    struct Downloaded {
        engine::Result<engine::gltf::ParsedModel> parsed;
        engine::net::HttpOperation file;
    };
    static engine::Routine<std::optional<Downloaded>> DownloadAndParseAsync(
        std::string url, std::filesystem::path path, std::string extension);
    // Waits until the download's file is synced and renamed into place; a file that could not
    // be kept is logged, and the next load downloads it again.
    static engine::Routine<> KeepFileAsync(engine::net::HttpOperation file);

    // Builds the model's main scene under `wrapper` and gives its animation clips (none when it
    // has none). The parsed model is let go when this ends: the scene holds what it needs.
    static engine::Routine<Clips> InstantiateModelAsync(
        engine::gltf::ParsedModel model, engine::Handle<engine::SceneObject> wrapper);
};
