#pragma once

#include <source_location>

namespace engine::detail {

// Logs the failed condition with its file and line, flushes the log and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* message,
                                  std::source_location where = std::source_location::current());

}  // namespace engine::detail

// A programming error, checked in every build: a broken invariant, never a bad input.
#define ENGINE_ASSERT(condition, message)                           \
    do {                                                            \
        if (!(condition)) [[unlikely]]                              \
            ::engine::detail::AssertionFailed(#condition, message); \
    } while (false)
