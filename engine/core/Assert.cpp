#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

void AssertionFailed(const char* condition, const char* message, std::source_location where) {
    // Straight to stderr: the log itself may be what broke.
    std::fprintf(stderr, "%s:%u: assertion failed: %s (%s)\n", where.file_name(),
                 static_cast<unsigned>(where.line()), condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine::detail
