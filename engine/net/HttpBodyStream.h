#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace engine::net {

// The body of a successful answer as it arrives, for a reader on another thread that starts
// before the answer ends (a decoder that works while the rest downloads). The transfer thread
// appends; the stream keeps every byte, so the reader may go back, and ends complete or broken
// off when the request does (a download to a file: complete once its last byte is written,
// before the file is synced and renamed). Given to a request through HttpRequest::bodyStream.
class HttpBodyStream {
public:
    // How reading at an offset turned out.
    enum class Read { Bytes, End, Broken };

    // By the transfer thread: the length the answer announces (room for it is kept, within
    // `limit`), the bytes as they come, and the end.
    void Announce(std::uint64_t length, std::uint64_t limit);
    void Append(const char* data, std::size_t size);
    void End(bool complete);

    // Copies up to `into.size()` bytes from `offset` into `into`, waiting until some are there,
    // the answer has ended or the reader gave up. `copied` is set for Read::Bytes.
    Read ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& copied);
    // The announced length, or the whole length once complete; none before either is known.
    std::optional<std::uint64_t> Size() const;
    // Bytes received so far.
    std::uint64_t Received() const;
    // The reader gives up, from any thread: a read waiting now ends at once as Broken.
    void Abort();
    bool Aborted() const;

    // Once ended complete: every byte of the body, moved out (the stream is then empty).
    std::string TakeBytes();

    // Calls `then` once, with whether the stream ended complete: on the thread that ends it (the
    // transfer thread, so it must only hand the work on), or at once on this one when it has
    // ended already. Work that starts with the last byte waits for no poll or frame. One at most.
    void WhenEnded(std::function<void(bool complete)> then);

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    std::optional<std::uint64_t> announced;
    bool ended = false;
    bool complete = false;
    bool aborted = false;
    std::function<void(bool)> whenEnded;
};

}  // namespace engine::net
