/*
 * Logs exceptions caught from event handlers and numbers the subscriptions.
 */
#include "engine/realtime/Event.h"

#include <atomic>

#include "engine/core/Log.h"

namespace engine::realtime::detail {

void LogHandlerFailure(std::string_view eventName, const std::exception_ptr& error) noexcept {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        log::Error("Exception in a handler of " + std::string(eventName) + ": " + exception.what());
    } catch (...) {
        log::Error("Exception in a handler of " + std::string(eventName) + ": unknown exception");
    }
}

std::uint64_t NextSubscriptionId() {
    // Starts at 1 because 0 marks an empty SubscriptionId; atomic, so concurrent calls get
    // different numbers.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace engine::realtime::detail
