#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// What a copy of a subtree (SceneObject::Clone) made of each object and component of its source:
// the copied components re-point their handles through it, so that a copy's links lead into the
// copy itself. Targets outside the source subtree stay as they are.
class CloneMap {
public:
    void Clear() {
        copies.clear();
        table.clear();
    }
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
    using Entry = std::pair<const Object*, Object*>;
    std::vector<Entry> copies;  // in the order added
    // Once sealed: every entry by its source, open addressing in a power of two at most half full
    // (a copy of a card looks up some fifty targets among ninety parts).
    std::vector<Entry> table;
    std::size_t Slot(const Object* source) const;
};

}  // namespace engine
