#include "engine/core/KeptBlocks.h"

#include "engine/core/AddressSanitizer.h"

#include <array>
#include <new>

namespace engine {
namespace {

constexpr std::size_t GRAIN = 16;
constexpr std::size_t CLASSES = KeptBlocks::LARGEST / GRAIN + 1;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so that it can still be read while the thread's other locals are
// destroyed: a block given back after the lists were emptied goes straight to the heap.
struct Lists {
    std::array<FreeBlock*, CLASSES> heads;
    std::array<std::uint32_t, CLASSES> counts;
    bool closed;
};
thread_local Lists lists{};

// Empties the lists when the thread ends; made with the first block kept.
struct Emptier {
    ~Emptier() {
        lists.closed = true;
        for (std::size_t index = 0; index < CLASSES; ++index) {
            while (FreeBlock* block = lists.heads[index]) {
                lists.heads[index] = block->next;
                ::operator delete(block);
            }
            lists.counts[index] = 0;
        }
    }
};

std::size_t ClassOf(std::size_t size) {
    return (size + GRAIN - 1) / GRAIN;
}

}  // namespace

void* KeptBlocks::Take(std::size_t size) {
#ifndef ENGINE_ADDRESS_SANITIZER
    if (size <= LARGEST) {
        std::size_t index = ClassOf(size);
        if (FreeBlock* block = lists.heads[index]) {
            lists.heads[index] = block->next;
            --lists.counts[index];
            return block;
        }
        std::size_t step = index * GRAIN;
        return ::operator new(step);
    }
#endif
    return ::operator new(size);
}

void KeptBlocks::Give(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
#ifndef ENGINE_ADDRESS_SANITIZER
    if (size <= LARGEST && !lists.closed) {
        std::size_t index = ClassOf(size);
        if (lists.counts[index] < MOST_KEPT) {
            thread_local Emptier emptier;
            (void)emptier;
            auto* kept = static_cast<FreeBlock*>(block);
            kept->next = lists.heads[index];
            lists.heads[index] = kept;
            ++lists.counts[index];
            return;
        }
    }
#else
    (void)size;
#endif
    ::operator delete(block);
}

std::size_t KeptBlocks::KeptOf(std::size_t size) {
    if (size > LARGEST) return 0;
    return lists.counts[ClassOf(size)];
}

bool KeptBlocks::Keeps() {
#ifdef ENGINE_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

}  // namespace engine
