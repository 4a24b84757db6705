#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

#include <utility>
#include <vector>

namespace engine {

// What a copy of a subtree (SceneObject::Clone) made of each object and component of its source:
// the copied components re-point their handles through it, so that a copy's links lead into the
// copy itself. Targets outside the source subtree stay as they are.
class CloneMap {
public:
    void Clear() { copies.clear(); }
    void Add(const Object& source, Object& copy) { copies.emplace_back(&source, &copy); }
    // Ready for look-ups once every pair is in.
    void Seal();

    // The copy of `source`, or none when it lies outside the copied subtree.
    Object* CopyOf(const Object* source) const;

    template <typename T>
    void Repoint(Handle<T>& handle) const {
        if (T* target = handle.Get()) {
            if (Object* copy = CopyOf(target)) handle = static_cast<T*>(copy);
        }
    }
    template <typename T>
    void Repoint(std::vector<Handle<T>>& handles) const {
        for (Handle<T>& handle : handles) Repoint(handle);
    }

private:
    std::vector<std::pair<const Object*, Object*>> copies;  // sorted by source once sealed
};

}  // namespace engine
