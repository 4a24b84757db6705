/*
 * Hands out memory slots from pools, one pool per 16-byte step up to 512 bytes. Allocate takes a
 * freed slot first and otherwise cuts one from the newest block. Free links the slot in by writing
 * into its own memory, so it must return to the pool it came from.
 */
#include "engine/core/BlockPool.h"

#include <array>
#include <new>

namespace engine {
namespace {

constexpr std::size_t BLOCK_BYTES = 64 * 1024;
constexpr std::size_t POOL_COUNT = BlockPool::LARGEST_SLOT / BlockPool::SLOT_ALIGNMENT;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif
#else
constexpr bool POOLED = true;
#endif

}  // namespace

BlockPool::BlockPool(std::size_t slotSize) : slotSize(slotSize) {}

BlockPool* BlockPool::ForSize(std::size_t size) {
    if (!POOLED || size == 0 || size > LARGEST_SLOT) return nullptr;
    // Never destroyed: handles held by statics let their lives go after every destructor ran.
    static auto* pools = [] {
        auto* made = new std::array<BlockPool*, POOL_COUNT>();
        for (std::size_t index = 0; index < POOL_COUNT; ++index) {
            (*made)[index] = new BlockPool((index + 1) * SLOT_ALIGNMENT);
        }
        return made;
    }();
    // Rounds up to the next slot size: 1 to 16 bytes give index 0, 17 gives 1 and 512 gives 31.
    return (*pools)[(size - 1) / SLOT_ALIGNMENT];
}

void* BlockPool::Allocate() {
    std::lock_guard lock(mutex);
    if (FreeSlot* slot = freeSlots) {
        freeSlots = slot->next;
        return slot;
    }
    if (blockCursor == blockEnd) {
        blockCursor = static_cast<std::byte*>(::operator new(BLOCK_BYTES));
        // Ends after the last whole slot, so the cursor meets it exactly: 48-byte slots use 65520
        // of the 65536 bytes.
        blockEnd = blockCursor + BLOCK_BYTES / slotSize * slotSize;
    }
    void* slot = blockCursor;
    blockCursor += slotSize;
    return slot;
}

void BlockPool::Free(void* slot) {
    if (slot == nullptr) return;
    std::lock_guard lock(mutex);
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = freeSlots;
    freeSlots = freed;
}

}  // namespace engine
