#pragma once

// Private to engine/net: the hand-over between the transfer thread and an HttpOperation.

#include "engine/net/HttpResponse.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace engine::net {

struct HttpOperationState {
    // Fills the response and marks it done, unless it already is (an abort won the race).
    bool Complete(HttpResponse&& result);

    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    // Set after the response is written, so a reader that sees it may read the response.
    std::atomic<bool> done{false};
    std::atomic<bool> abortRequested{false};
    HttpResponse response;
    // Wakes the transfer thread so it notices an abort; empty once the client is gone.
    std::function<void()> wake;
};

}  // namespace engine::net
