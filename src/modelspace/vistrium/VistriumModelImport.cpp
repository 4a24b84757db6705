#include "src/modelspace/vistrium/VistriumModelImport.h"

#include "src/signin/connection/SecretRedaction.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/net/HttpBodyStream.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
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

// ".glb" or ".gltf" by the lower-cased extension, or why it is neither.
engine::Result<bool> IsBinaryModel(const std::string& extension) {
    std::string kind = Lower(extension);
    if (kind != ".glb" && kind != ".gltf") {
        return engine::Failure("\"" + extension + "\" is not a model type Vistrium imports");
    }
    return kind == ".glb";
}

engine::gltf::ImportLimits Limits() {
    return {engine::platform::Settings::Current()->ModelMaxObjects()};
}

// On a worker: the model in `content`, GLB or glTF text.
engine::Result<engine::gltf::ParsedModel> Parse(const std::string& content, bool binary,
                                                const engine::gltf::ImportLimits& limits) {
    if (!binary) return engine::gltf::GltfImporter::ParseGltfText(content, limits);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    return engine::gltf::GltfImporter::ParseGlb(bytes, limits);
}

}  // namespace

engine::Routine<engine::Result<engine::gltf::ParsedModel>> VistriumModelImport::LoadModelAsync(
    std::filesystem::path path, std::string extension) {
    KeepLargeBlocksMapped();
    engine::Result<bool> binary = IsBinaryModel(extension);
    if (!binary) co_return binary.GetError();
    auto job = engine::WorkerPool::Shared().Run(
        [path, binary = binary.Value(),
         limits = Limits()]() -> engine::Result<engine::gltf::ParsedModel> {
            // Only a regular file in the cache's place is read, never what a link names.
            engine::Result<std::string> read = engine::platform::FileCache::Read(path);
            if (!read) return engine::Failure("the model file cannot be read: " + read.ErrorText());
            return Parse(read.Value(), binary, limits);
        });
    co_await job;
    co_return job.Take();
}

engine::Routine<std::optional<VistriumModelImport::Downloaded>>
VistriumModelImport::DownloadAndParseAsync(std::string url, std::filesystem::path path,
                                           std::string extension) {
    KeepLargeBlocksMapped();
    engine::Result<bool> binary = IsBinaryModel(extension);
    if (!binary) co_return Downloaded{binary.GetError(), {}};
    using Parsed = engine::WorkerJob<engine::Result<engine::gltf::ParsedModel>>;
    // Set on the transfer thread when the body ends complete.
    struct Chained {
        std::mutex mutex;
        std::optional<Parsed> job;
    };
    auto chained = std::make_shared<Chained>();
    auto stream = std::make_shared<engine::net::HttpBodyStream>();
    std::weak_ptr<engine::net::HttpBodyStream> ending = stream;
    stream->WhenEnded([chained, ending, binary = binary.Value(), limits = Limits()](bool whole) {
        std::shared_ptr<engine::net::HttpBodyStream> body = ending.lock();
        if (!whole || !body) return;
        Parsed job = engine::WorkerPool::Shared().Run([body, binary, limits] {
            auto content = std::make_shared<const std::string>(body->TakeBytes());
            engine::Result<engine::gltf::ParsedModel> parsed = Parse(*content, binary, limits);
            // Let go on another worker: unmapping tens of MB would hold up the parse's result.
            engine::WorkerPool::Shared().Run([gone = std::move(content)] {});
            return parsed;
        });
        std::lock_guard lock(chained->mutex);
        chained->job.emplace(std::move(job));
    });
    engine::net::HttpRequest request = engine::net::HttpRequest::Download(std::move(url), path);
    request.bodyStream = std::move(stream);
    engine::net::HttpOperation operation = engine::net::HttpClient::Shared().Send(request);
    auto parse = [chained]() -> Parsed* {
        std::lock_guard lock(chained->mutex);
        return chained->job ? &*chained->job : nullptr;
    };
    // A body that arrived whole is parsed, even when its file then cannot be kept: the parse
    // starts before the file's commit, so a failed download with no parse is one whose body
    // broke off. The outcome is read before the parse, which is started before it is set.
    co_await engine::WaitUntil{[&] {
        const bool failed = operation.IsDone() && !operation.Response().Succeeded();
        Parsed* job = parse();
        return job ? job->IsDone() : failed;
    }};
    if (Parsed* job = parse()) co_return Downloaded{job->Take(), std::move(operation)};
    engine::net::HttpResponse response = operation.TakeResponse();
    engine::log::Error(response.error + " : " + RedactSecrets(response.text));
    co_return std::nullopt;
}

engine::Routine<> VistriumModelImport::KeepFileAsync(engine::net::HttpOperation file) {
    co_await file;
    const engine::net::HttpResponse& response = file.Response();
    if (!response.Succeeded()) {
        engine::log::Error("The model's file could not be kept in the cache: " + response.error);
    }
}

engine::Routine<VistriumModelImport::Clips> VistriumModelImport::InstantiateModelAsync(
    engine::gltf::ParsedModel model, engine::Handle<engine::SceneObject> wrapper) {
    if (!wrapper) co_return Clips{};
    engine::gltf::ImportedScene imported =
        engine::gltf::GltfImporter::Instantiate(wrapper->GetWorld(), model, wrapper.Get());
    co_return std::move(imported.clips);
}
