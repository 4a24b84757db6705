#pragma once

#include "engine/core/BlockPool.h"

#include <cstddef>
#include <new>

namespace engine {

// A standard allocator that takes single small items from the block pools (BlockPool), for the
// control blocks of the shared lives of objects and the like.
template <typename T>
class BlockAllocator {
public:
    using value_type = T;

    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&) {}

    T* allocate(std::size_t count) {
        BlockPool* pool = PoolFor(count);
        return static_cast<T*>(pool ? pool->Allocate() : ::operator new(count * sizeof(T)));
    }
    void deallocate(T* items, std::size_t count) {
        if (BlockPool* pool = PoolFor(count)) {
            pool->Free(items);
        } else {
            ::operator delete(items);
        }
    }

    template <typename U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }

private:
    static BlockPool* PoolFor(std::size_t count) {
        if (count != 1 || alignof(T) > BlockPool::SLOT_ALIGNMENT) return nullptr;
        return BlockPool::ForSize(sizeof(T));
    }
};

}  // namespace engine
