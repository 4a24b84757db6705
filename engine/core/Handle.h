#pragma once

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

#include <memory>

namespace engine {

// A weak reference to a scene object or component. It reads as empty once its target has been
// destroyed, so it may be kept across frames, callbacks and coroutine suspensions.
template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : life(target ? static_cast<const Object*>(target)->Life() : nullptr) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(other.Get()) {}

    T* Get() const { return life && life->target ? static_cast<T*>(life->target) : nullptr; }
    // Dereferencing an empty handle is a programming error: test it first.
    T* operator->() const {
        T* target = Get();
        ENGINE_ASSERT(target != nullptr, "an empty handle was dereferenced");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return Get() == other.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() { life.reset(); }

private:
    std::shared_ptr<ObjectLife> life;
};

}  // namespace engine
