#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace engine {

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    class Object* target = nullptr;
};

// Base of scene objects and components: what a Handle can point at. Objects and their lives are
// allocated from block pools (BlockPool): a page of UI makes thousands of them at once.
class Object {
public:
    Object();
    virtual ~Object() { life->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectLife>& Life() const { return life; }

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* pointer, std::size_t, std::align_val_t alignment) {
        ::operator delete(pointer, alignment);
    }

private:
    std::shared_ptr<ObjectLife> life;
};

}  // namespace engine
