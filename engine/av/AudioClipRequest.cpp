#include "engine/av/AudioClipRequest.h"

#include "engine/core/Assert.h"
#include "engine/core/WorkerPool.h"
#include "engine/net/HttpClient.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace engine::av {
namespace {

constexpr std::string_view FILE_SCHEME = "file://";
// A clip file larger than this is refused before it is read.
constexpr std::uintmax_t MAX_FILE_BYTES = 512ull * 1024 * 1024;

using ClipResult = Result<std::shared_ptr<AudioClip>>;

ClipResult ReadAndDecode(const std::filesystem::path& path, AudioType type) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Failure("Cannot open the cached audio file.");
    if (size > MAX_FILE_BYTES) return Failure("The cached audio file is too large.");
    std::ifstream file(path, std::ios::binary);
    if (!file) return Failure("Cannot open the cached audio file.");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    return AudioClip::Decode(bytes, type);
}

}  // namespace

struct AudioClipRequest::State {
    AudioType type = AudioType::Unknown;
    net::HttpOperation download;
    bool downloading = false;
    std::optional<WorkerJob<ClipResult>> decode;
    std::optional<ClipResult> result;
};

AudioClipRequest::AudioClipRequest(net::HttpClient& client, const std::string& url, AudioType type,
                                   const std::filesystem::path& fileRoot)
    : state(std::make_unique<State>()) {
    state->type = type;
    if (url.rfind(FILE_SCHEME, 0) == 0) {
        std::optional<std::filesystem::path> path = CacheFileOf(url, fileRoot);
        if (!path) {
            state->result.emplace(Failure("Only files of the app's cache can be read."));
            return;
        }
        state->decode.emplace(
            WorkerPool::Shared().Run([file = *path, type] { return ReadAndDecode(file, type); }));
        return;
    }
    // The client refuses anything but https (and loopback http in development) unsent.
    state->download = client.Send(net::HttpRequest::Get(url));
    state->downloading = true;
}

AudioClipRequest::~AudioClipRequest() = default;
AudioClipRequest::AudioClipRequest(AudioClipRequest&&) noexcept = default;
AudioClipRequest& AudioClipRequest::operator=(AudioClipRequest&&) noexcept = default;

bool AudioClipRequest::IsDone() const {
    State& current = *state;
    if (current.result) return true;
    if (current.downloading) {
        if (!current.download.IsDone()) return false;
        current.downloading = false;
        net::HttpResponse response = current.download.TakeResponse();
        if (!response.Succeeded()) {
            current.result.emplace(Failure(response.error));
            return true;
        }
        // The worker owns the bytes (moved, not copied); the request may go away first.
        auto bytes = std::make_shared<std::string>(std::move(response.text));
        current.decode.emplace(WorkerPool::Shared().Run([bytes, type = current.type] {
            auto view =
                std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            return AudioClip::Decode(view, type);
        }));
        current.download = net::HttpOperation();
    }
    if (current.decode && current.decode->IsDone()) {
        try {
            current.result.emplace(current.decode->Take());
        } catch (const std::exception& error) {
            current.result.emplace(
                Failure(std::string("The audio cannot be decoded: ") + error.what()));
        }
        current.decode.reset();
        return true;
    }
    return false;
}

const Result<std::shared_ptr<AudioClip>>& AudioClipRequest::Clip() const {
    ENGINE_ASSERT(IsDone(), "the clip is read only once the request is done");
    return *state->result;
}

std::optional<std::filesystem::path> AudioClipRequest::CacheFileOf(
    const std::string& url, const std::filesystem::path& fileRoot) {
    if (url.rfind(FILE_SCHEME, 0) != 0 || fileRoot.empty()) return std::nullopt;
    std::filesystem::path path(url.substr(FILE_SCHEME.size()));
    // "file:///" + an absolute path may bring a fourth slash; the path is the same.
    if (!path.is_absolute()) return std::nullopt;
    std::error_code error;
    std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    std::filesystem::path root = std::filesystem::canonical(fileRoot, error);
    if (error) return std::nullopt;
    // Only a regular file directly in the folder: the cache has no subfolders.
    if (file.parent_path() != root || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

}  // namespace engine::av
