/*
 * Hands a growing byte string from a writing thread to a waiting reader, with one mutex over all
 * state and one condition variable for reads. Append, End and Abort change the state under the
 * lock and notify once it is released. Reading consumes nothing; only TakeBytes empties the
 * string.
 */
#include "engine/net/HttpBodyStream.h"

#include "engine/core/Assert.h"
#include "engine/core/HugePages.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine::net {

void HttpBodyStream::Announce(std::uint64_t length, std::uint64_t limit) {
    std::lock_guard lock(mutex);
    announced = length;
    // Reserved memory stays untouched (not resident) until bytes arrive, so a hostile length
    // takes nothing; it saves the copies of growing.
    bytes.reserve(static_cast<std::size_t>(std::min(length, limit)));
    HugePages::Advise(bytes.data(), bytes.capacity());
}

void HttpBodyStream::Append(const char* data, std::size_t size) {
    {
        std::lock_guard lock(mutex);
        bytes.append(data, size);
    }
    arrived.notify_all();
}

void HttpBodyStream::End(bool whole) {
    std::function<void(bool)> then;
    {
        std::lock_guard lock(mutex);
        // The first end wins: a file download ends its stream before the commit, so a later
        // End(false) from a failed commit changes nothing.
        if (ended) return;
        ended = true;
        complete = whole;
        then = std::move(whenEnded);
    }
    arrived.notify_all();
    // Called without the lock, so the callback may use the stream, TakeBytes included, without
    // deadlocking.
    if (then) then(whole);
}

HttpBodyStream::Read HttpBodyStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into,
                                            std::size_t& copied) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return aborted || ended || offset < bytes.size(); });
    // Tested before the bytes, so a broken stream withholds even those that did arrive.
    if (aborted || (ended && !complete)) return Read::Broken;
    if (offset >= bytes.size()) return Read::End;
    // May be less than asked: with 10 bytes held, offset 8 and room for 4 give 2.
    copied = std::min<std::size_t>(into.size(), bytes.size() - offset);
    std::memcpy(into.data(), bytes.data() + offset, copied);
    return Read::Bytes;
}

std::optional<std::uint64_t> HttpBodyStream::Size() const {
    std::lock_guard lock(mutex);
    if (complete) return bytes.size();
    return announced;
}

std::uint64_t HttpBodyStream::Received() const {
    std::lock_guard lock(mutex);
    return bytes.size();
}

void HttpBodyStream::Abort() {
    {
        std::lock_guard lock(mutex);
        aborted = true;
    }
    arrived.notify_all();
}

bool HttpBodyStream::Aborted() const {
    std::lock_guard lock(mutex);
    return aborted;
}

std::string HttpBodyStream::TakeBytes() {
    std::lock_guard lock(mutex);
    if (!complete) return {};
    return std::exchange(bytes, std::string());
}

void HttpBodyStream::WhenEnded(std::function<void(bool complete)> then) {
    bool whole = false;
    {
        std::lock_guard lock(mutex);
        ENGINE_ASSERT(!whenEnded, "a body stream takes one end callback");
        // Checked and stored under one lock, so an End on another thread cannot slip between and
        // lose the callback.
        if (!ended) {
            whenEnded = std::move(then);
            return;
        }
        whole = complete;
    }
    then(whole);
}

}  // namespace engine::net
