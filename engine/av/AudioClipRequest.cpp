#include "engine/av/AudioClipRequest.h"

#include "engine/av/StreamedByteSource.h"
#include "engine/core/Assert.h"
#include "engine/core/WorkerPool.h"
#include "engine/net/HttpBodyStream.h"
#include "engine/net/HttpClient.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace engine::av {
namespace {

constexpr std::string_view FILE_SCHEME = "file://";
// A clip file larger than this is refused before it is read.
constexpr std::uintmax_t MAX_FILE_BYTES = 512ull * 1024 * 1024;

using ClipResult = Result<std::shared_ptr<AudioClip>>;

ClipResult ReadAndDecode(const std::filesystem::path& path, AudioType type) {
    std::error_code error;
    // The size is asked for first so that an oversized file never reaches memory. The error_code
    // form reports a missing file without throwing.
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Failure("Cannot open the cached audio file.");
    if (size > MAX_FILE_BYTES) return Failure("The cached audio file is too large.");
    std::ifstream file(path, std::ios::binary);
    if (!file) return Failure("Cannot open the cached audio file.");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    return AudioClip::Decode(bytes, type);
}

// A decode that fails for want of memory ends as a failure, not as a lost exception.
template <typename Decoding>
ClipResult Guarded(Decoding decoding) {
    try {
        return decoding();
    } catch (const std::exception& error) {
        return Failure(std::string("The audio cannot be decoded: ") + error.what());
    }
}

}  // namespace

struct AudioClipRequest::State {
    ~State() {
        // A read waiting for the network ends at once, so the thread is joined promptly.
        if (stream) stream->Abort();
        if (streamedDecode.joinable()) streamedDecode.join();
    }

    AudioType type = AudioType::Unknown;
    net::HttpOperation download;
    bool downloading = false;
    // The download's body as it arrives, decoded meanwhile on a thread of its own (it waits for
    // the network, which the shared workers must not). Its outcome is set before `streamedDone`.
    std::shared_ptr<net::HttpBodyStream> stream;
    std::thread streamedDecode;
    std::optional<ClipResult> streamed;
    std::atomic<bool> streamedDone{false};
    // The body of a successful answer that was not streamed (one not of the 2xx kind).
    std::string unstreamedBody;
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
    net::HttpRequest request = net::HttpRequest::Get(url);
    request.bodyStream = state->stream = std::make_shared<net::HttpBodyStream>();
    state->download = client.Send(std::move(request));
    state->downloading = true;
    // The decode starts with the first bytes, so the clip is ready about when the last arrive.
    state->streamedDecode = std::thread([current = state.get(), type] {
        current->streamed.emplace(Guarded([&] {
            return AudioClip::Decode(std::make_shared<StreamedByteSource>(current->stream), type);
        }));
        current->streamedDone.store(true, std::memory_order_release);
    });
}

// Defined here because unique_ptr needs State to be complete to destroy it. A moved-from request
// has no state and may only be destroyed or assigned to.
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
        current.download = net::HttpOperation();
        if (!response.Succeeded()) {
            current.result.emplace(Failure(response.error));
            return true;
        }
        current.unstreamedBody = std::move(response.text);
    }
    if (current.streamedDecode.joinable()) {
        if (!current.streamedDone.load(std::memory_order_acquire)) return false;
        current.streamedDecode.join();
        if (*current.streamed) {
            current.result.emplace(std::move(*current.streamed));
            return true;
        }
        // What a decode read in order cannot take (a WAV whose format comes after its samples)
        // is decoded again from the whole file in memory, as a cached file is.
        std::string whole = current.stream->TakeBytes();
        if (whole.empty()) whole = std::move(current.unstreamedBody);
        // The worker owns the bytes (moved, not copied); the request may go away first.
        auto bytes = std::make_shared<std::string>(std::move(whole));
        current.decode.emplace(WorkerPool::Shared().Run([bytes, type = current.type] {
            auto view =
                std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            return AudioClip::Decode(view, type);
        }));
    }
    if (current.decode && current.decode->IsDone()) {
        current.result.emplace(Guarded([&] { return current.decode->Take(); }));
        current.decode.reset();
        return true;
    }
    return false;
}

const Result<std::shared_ptr<AudioClip>>& AudioClipRequest::Clip() const {
    // Before that the optional is empty and must not be dereferenced. The returned reference lives
    // only as long as this request's state.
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
    // The resolved path is returned, so the file opened later is named by the path that was
    // checked.
    return file;
}

}  // namespace engine::av
