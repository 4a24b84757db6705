#include "src/modelspace/vistrium/VistriumModelImport.h"

#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/gltf/GltfImporter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <system_error>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads a whole file in one sized read; none when it cannot be read or ends before its size.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string content(static_cast<std::size_t>(size), '\0');
    stream.read(content.data(), static_cast<std::streamsize>(size));
    if (stream.bad() || static_cast<std::uintmax_t>(stream.gcount()) != size) return std::nullopt;
    return content;
}

}  // namespace

engine::Routine<engine::Result<engine::gltf::ParsedModel>> VistriumModelImport::LoadModelAsync(
    std::filesystem::path path, std::string extension,
    std::shared_ptr<const std::string> fileBytes) {
    std::string kind = Lower(extension);
    if (kind != ".glb" && kind != ".gltf") {
        co_return engine::Failure("\"" + extension + "\" is not a model type Vistrium imports");
    }
    bool binary = kind == ".glb";
    auto job = engine::WorkerPool::Shared().Run(
        [path, binary,
         kept = std::move(fileBytes)]() mutable -> engine::Result<engine::gltf::ParsedModel> {
            // Taken here so the bytes are let go on the worker: freeing them takes a frame.
            std::shared_ptr<const std::string> content = std::move(kept);
            if (!content) {
                std::optional<std::string> read = ReadWholeFile(path);
                if (!read) return engine::Failure("the model file cannot be read");
                content = std::make_shared<const std::string>(std::move(*read));
            }
            if (!binary) return engine::gltf::GltfImporter::ParseGltfText(*content);
            auto bytes =
                std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
            return engine::gltf::GltfImporter::ParseGlb(bytes);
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
