#pragma once

namespace engine::detail {

// Prints the failed condition with its file and line and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file,
                                  int line);

}  // namespace engine::detail

// A programming error, checked in every build: a broken invariant, never a bad input.
#define ENGINE_ASSERT(condition, message)                                               \
    do {                                                                                \
        if (!(condition)) [[unlikely]]                                                  \
            ::engine::detail::AssertionFailed(#condition, message, __FILE__, __LINE__); \
    } while (false)
