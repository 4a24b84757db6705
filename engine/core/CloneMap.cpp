#include "engine/core/CloneMap.h"

#include <algorithm>

namespace engine {

void CloneMap::Seal() {
    std::sort(copies.begin(), copies.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
}

Object* CloneMap::CopyOf(const Object* source) const {
    auto found = std::lower_bound(
        copies.begin(), copies.end(), source,
        [](const auto& entry, const Object* wanted) { return entry.first < wanted; });
    return found != copies.end() && found->first == source ? found->second : nullptr;
}

}  // namespace engine
