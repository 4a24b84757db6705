#pragma once

#include <cstddef>
#include <mutex>

namespace engine {

// Slots of one size cut from blocks of many, a freed slot kept for the next allocation: the
// scene's many small objects (objects, components, their lives) cost a pop from a list instead
// of a trip through the general allocator, and lie close together. Safe from any thread, since
// the last handle to an object may go on a worker. Blocks stay for the process's life and are
// reused. Under AddressSanitizer there are no pools, so that every slot is checked.
class BlockPool {
public:
    static constexpr std::size_t SLOT_ALIGNMENT = 16;
    static constexpr std::size_t LARGEST_SLOT = 512;

    // The pool whose slots hold `size` bytes, or none for sizes beyond the largest slot.
    static BlockPool* ForSize(std::size_t size);

    void* Allocate();
    void Free(void* slot);

private:
    explicit BlockPool(std::size_t slotSize);

    struct FreeSlot {
        FreeSlot* next;
    };

    std::mutex mutex;
    const std::size_t slotSize;
    FreeSlot* freeSlots = nullptr;
    std::byte* blockCursor = nullptr;  // the unused rest of the newest block
    std::byte* blockEnd = nullptr;
};

}  // namespace engine
