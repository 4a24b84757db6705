/*
 * Hands one request's result from whoever completes it to the handle that polls, waits for or
 * aborts it. Both sides share an HttpOperationState, where the first Complete call settles the
 * response. Callers confirm completion before reading, since Response and TakeResponse don't take
 * the mutex. A handle with no state, as after a move, counts as done and aborted.
 */
#include "engine/net/HttpOperation.h"

#include "engine/core/Assert.h"
#include "engine/net/HttpOperationState.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine::net {

namespace {

std::shared_ptr<HttpOperationState> MakeEmptyState() {
    auto state = std::make_shared<HttpOperationState>();
    HttpResponse aborted;
    aborted.error = std::string(http_error::ABORTED);
    state->Complete(std::move(aborted));
    return state;
}

}  // namespace

// The check and the write share one lock, so when a transfer result and an abort race, the loser
// gets false and its result is not stored.
bool HttpOperationState::Complete(HttpResponse&& result) {
    {
        std::lock_guard lock(mutex);
        if (done.load(std::memory_order_relaxed)) {
            return false;
        }
        response = std::move(result);
        done.store(true, std::memory_order_release);
    }
    finished.notify_all();
    return true;
}

HttpOperation::HttpOperation() : state(MakeEmptyState()) {}

HttpOperation::HttpOperation(std::shared_ptr<HttpOperationState> state) : state(std::move(state)) {}

HttpOperation::~HttpOperation() {
    Abort();
}

HttpOperation::HttpOperation(HttpOperation&& other) noexcept : state(std::move(other.state)) {}

HttpOperation& HttpOperation::operator=(HttpOperation&& other) noexcept {
    // Without this check, self-assignment would abort the handle's own request.
    if (this != &other) {
        Abort();
        state = std::move(other.state);
    }
    return *this;
}

bool HttpOperation::IsDone() const {
    return !state || state->done.load(std::memory_order_acquire);
}

const HttpResponse& HttpOperation::Response() const {
    if (!state) {
        static const HttpResponse MOVED_FROM = MakeEmptyState()->response;
        return MOVED_FROM;
    }
    ENGINE_ASSERT(IsDone(), "HttpOperation::Response() read before the request was done");
    return state->response;
}

HttpResponse HttpOperation::TakeResponse() {
    if (!state) return Response();
    ENGINE_ASSERT(IsDone(), "HttpOperation::TakeResponse() before the request was done");
    return std::exchange(state->response, HttpResponse{});
}

void HttpOperation::Abort() {
    if (!state || state->done.load(std::memory_order_acquire)) {
        return;
    }
    HttpResponse aborted;
    aborted.error = std::string(http_error::ABORTED);
    state->abortRequested.store(true);
    state->Complete(std::move(aborted));
    std::function<void()> wake;
    {
        // The callback is copied under the mutex but called after its release, so it may take that
        // mutex itself.
        std::lock_guard lock(state->mutex);
        wake = state->wake;
    }
    if (wake) {
        wake();
    }
}

bool HttpOperation::Wait(std::chrono::milliseconds timeout) const {
    if (IsDone()) {
        return true;
    }
    std::unique_lock lock(state->mutex);
    // done is set under this same mutex, so a completion just after the check above is not missed.
    return state->finished.wait_for(lock, timeout,
                                    [this] { return state->done.load(std::memory_order_acquire); });
}

}  // namespace engine::net
