#include "src/media/MediaTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

std::string MediaTime::Format(double seconds, double length) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    auto milliseconds = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    std::int64_t hours = milliseconds / 3600000;
    std::int64_t minutes = milliseconds / 60000 % 60;
    std::int64_t wholeSeconds = milliseconds / 1000 % 60;
    char text[40];
    // The hour test takes the rounded value, so a value a hair below the hour shows as the hour
    // rather than as "00:00".
    if (milliseconds >= 3600000) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(wholeSeconds));
    } else if (length < 10.0) {
        std::snprintf(text, sizeof text, "%02lld.%03lld", static_cast<long long>(wholeSeconds),
                      static_cast<long long>(milliseconds % 1000));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(wholeSeconds));
    }
    return text;
}
