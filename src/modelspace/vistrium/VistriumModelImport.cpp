#include "src/modelspace/vistrium/VistriumModelImport.h"

#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/platform/FileCache.h"
#include "engine/platform/Settings.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A parse makes a model's buffers, tens of MB each, on a worker thread. glibc raises its mmap
// threshold to the size of the last mapped block freed (up to 32 MB); blocks under it then come
// from the worker's own arena, whose top the allocator keeps (malloc_trim leaves it too), and the
// next load parses on another worker: every open-delete cycle would keep a model's buffers
// resident. With a fixed threshold every large block is mapped on its own and goes back to the
// system when it is freed.
void KeepLargeBlocksMapped() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int LARGE_BLOCK_BYTES = 1 << 20;
        mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
    });
}

}  // namespace

engine::Routine<engine::Result<engine::gltf::ParsedModel>> VistriumModelImport::LoadModelAsync(
    std::filesystem::path path, std::string extension,
    std::shared_ptr<const std::string> fileBytes) {
    KeepLargeBlocksMapped();
    std::string kind = Lower(extension);
    if (kind != ".glb" && kind != ".gltf") {
        co_return engine::Failure("\"" + extension + "\" is not a model type Vistrium imports");
    }
    bool binary = kind == ".glb";
    const engine::gltf::ImportLimits limits{
        engine::platform::Settings::Current()->ModelMaxObjects()};
    auto job = engine::WorkerPool::Shared().Run(
        [path, binary, limits,
         kept = std::move(fileBytes)]() mutable -> engine::Result<engine::gltf::ParsedModel> {
            // Taken here so the bytes are let go on the worker: freeing them takes a frame.
            std::shared_ptr<const std::string> content = std::move(kept);
            if (!content) {
                // Only a regular file in the cache's place is read, never what a link names.
                engine::Result<std::string> read = engine::platform::FileCache::Read(path);
                if (!read)
                    return engine::Failure("the model file cannot be read: " + read.ErrorText());
                content = std::make_shared<const std::string>(std::move(read).Value());
            }
            if (!binary) return engine::gltf::GltfImporter::ParseGltfText(*content, limits);
            auto bytes =
                std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
            return engine::gltf::GltfImporter::ParseGlb(bytes, limits);
        });
    co_await job;
    co_return job.Take();
}

engine::Routine<VistriumModelImport::Clips> VistriumModelImport::InstantiateModelAsync(
    engine::gltf::ParsedModel model, engine::Handle<engine::SceneObject> wrapper) {
    if (!wrapper) co_return Clips{};
    engine::gltf::ImportedScene imported =
        engine::gltf::GltfImporter::Instantiate(wrapper->GetWorld(), model, wrapper.Get());
    co_return std::move(imported.clips);
}
