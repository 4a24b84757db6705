#pragma once

#include <algorithm>

namespace engine {

// The pause before the next try of something that keeps failing: `first` after none
// (`previous` 0), then twice the previous one, up to `longest`.
inline double GrowingPause(double previous, double first, double longest) {
    return previous <= 0.0 ? first : std::min(previous * 2.0, longest);
}

}  // namespace engine
