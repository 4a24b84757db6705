/*
 * Gives each object its life record at construction and takes object memory from a pool chosen by
 * size, or from the heap where ForSize finds none.
 */
#include "engine/core/Object.h"

#include "engine/core/BlockAllocator.h"
#include "engine/core/BlockPool.h"

namespace engine {

Object::Object() : life(std::allocate_shared<ObjectLife>(BlockAllocator<ObjectLife>(), ObjectLife{this})) {}

void* Object::operator new(std::size_t size) {
    if (BlockPool* pool = BlockPool::ForSize(size)) return pool->Allocate();
    return ::operator new(size);
}

// `size` must lead to the pool that served the allocation; the virtual destructor makes it the
// complete type's size.
void Object::operator delete(void* pointer, std::size_t size) {
    if (BlockPool* pool = BlockPool::ForSize(size)) {
        pool->Free(pointer);
    } else {
        ::operator delete(pointer);
    }
}

}  // namespace engine
