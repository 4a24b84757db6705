#pragma once

#include "engine/core/KeptBlocks.h"

#include <cstddef>
#include <memory>
#include <new>

namespace engine {

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    class Object* target = nullptr;
};

// Base of scene objects and components: what a Handle can point at. The life is made with the
// first handle: most parts of a page of UI never get one. Like the objects, it is used on the
// thread of the world they belong to.
class Object {
public:
    Object() = default;
    virtual ~Object() {
        if (life) life->target = nullptr;
    }
    Object& operator=(const Object&) = delete;

    // Objects and components come and go by the thousand (a page of cards, its clear): their
    // memory is kept for the next of the same size (KeptBlocks). Over-aligned types take the
    // heap's.
    static void* operator new(std::size_t size) { return KeptBlocks::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        KeptBlocks::Give(block, size);
    }
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* block, std::size_t size,
                                std::align_val_t alignment) noexcept {
        (void)size;
        ::operator delete(block, alignment);
    }

    const std::shared_ptr<ObjectLife>& Life() const {
        if (!life) life = std::make_shared<ObjectLife>(ObjectLife{const_cast<Object*>(this)});
        return life;
    }

protected:
    // A copy is another object with a life of its own (copies of subtrees, SceneObject::Clone).
    Object(const Object&) {}

private:
    mutable std::shared_ptr<ObjectLife> life;
};

}  // namespace engine
