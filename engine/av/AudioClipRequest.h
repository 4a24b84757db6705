#pragma once

#include "engine/av/AudioClip.h"
#include "engine/core/Result.h"
#include "engine/net/Forward.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine::av {

// Fetches a clip into memory and decodes it: from an https address through the engine's client,
// decoded as it downloads on a thread of the request's own (a file the decode cannot read in order
// is decoded again whole once it is in), or from "file:///" + an absolute path inside `fileRoot`
// (the app's own cache; any other file is refused unread), decoded on a worker. Poll IsDone() or
// co_await it from a routine: done once the download has succeeded and the clip is decoded, or
// with the download's error. Destroying it aborts a download still running and ends its decode;
// a decode of a cached file already under way finishes unseen.
class AudioClipRequest {
public:
    AudioClipRequest(net::HttpClient& client, const std::string& url, AudioType type,
                     const std::filesystem::path& fileRoot);
    ~AudioClipRequest();
    AudioClipRequest(AudioClipRequest&&) noexcept;
    AudioClipRequest& operator=(AudioClipRequest&&) noexcept;

    bool IsDone() const;
    // The clip, or the error text (the client's for a download); only once done.
    const Result<std::shared_ptr<AudioClip>>& Clip() const;

    // The absolute path a "file:///" address names inside `fileRoot`; none for any other address
    // or for a path that leaves the folder (through "..", or a symbolic link).
    static std::optional<std::filesystem::path> CacheFileOf(const std::string& url,
                                                            const std::filesystem::path& fileRoot);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace engine::av
