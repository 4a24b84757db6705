#pragma once

#include "engine/core/Forward.h"

#include <algorithm>
#include <map>
#include <vector>

namespace engine {

// The enabled instances of one component type in each world, in the order they came live, so
// that a system reads them instead of walking the scene. The component adds itself in OnEnable and
// removes itself in OnDisable; main thread only, as every lifecycle call.
//
//     void Collider::OnEnable() { LiveComponents<Collider>::Add(*this); }
//     void Collider::OnDisable() { LiveComponents<Collider>::Remove(*this); }
template <typename T>
class LiveComponents {
public:
    static const std::vector<T*>& In(const World& world) { return Lists()[&world]; }

    static void Add(T& component) { Lists()[&component.GetWorld()].push_back(&component); }

    // A world's list goes when its last component does.
    static void Remove(T& component) {
        auto found = Lists().find(&component.GetWorld());
        if (found == Lists().end()) return;
        std::erase(found->second, &component);
        if (found->second.empty()) Lists().erase(found);
    }

private:
    static std::map<const World*, std::vector<T*>>& Lists() {
        static std::map<const World*, std::vector<T*>> lists;
        return lists;
    }
};

}  // namespace engine
