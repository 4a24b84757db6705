#pragma once

#include "engine/net/Forward.h"

#include <chrono>
#include <memory>

namespace engine::net {

// One request in flight, from HttpClient::Send. Move-only. Poll IsDone() (a routine can
// `co_await` it), then read Response(). Destroying it aborts a request still running, so a
// routine that is stopped takes its request with it. Any thread may use it, one at a time.
class HttpOperation {
public:
    // An empty handle: done, with an aborted response.
    HttpOperation();
    explicit HttpOperation(std::shared_ptr<HttpOperationState> state);
    ~HttpOperation();
    HttpOperation(HttpOperation&& other) noexcept;
    HttpOperation& operator=(HttpOperation&& other) noexcept;
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    bool IsDone() const;
    // The result; only valid once IsDone() is true (asserted).
    const HttpResponse& Response() const;
    // Moves the result out (for large bodies); Response() reads an empty one afterwards.
    HttpResponse TakeResponse();
    // Stops the request. If it was still running it is done at once with ConnectionError
    // "Request aborted"; its connection closes and any temporary file goes shortly after.
    void Abort();
    // Blocks the calling thread until done or until the timeout passes; true when done.
    // For tools and worker threads, never the main thread.
    bool Wait(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<HttpOperationState> state;
};

}  // namespace engine::net
