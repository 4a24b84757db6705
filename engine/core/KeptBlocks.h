#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Memory for the small parts a scene makes and drops by the thousand (a page of hub cards is some
// eight hundred objects with their components, and a clear drops them all): a block given back is
// kept on its thread, by size, for the next one of that size, instead of going back to the heap,
// which merges the freed chunks of a whole page and splits them again for the next page at several
// times the cost of taking a kept block. What is kept stays with the thread (at most MOST_KEPT
// blocks of each size) and goes back to the heap when the thread ends. Under AddressSanitizer
// nothing is kept, so that a use after free is still caught.
class KeptBlocks {
public:
    static constexpr std::size_t LARGEST = 512;      // larger blocks come from the heap
    static constexpr std::size_t MOST_KEPT = 65536;  // of each size, on each thread

    // A block of at least `size` bytes, aligned for any type new would place there.
    static void* Take(std::size_t size);
    // Gives back a block that Take gave for the same `size`, on any thread.
    static void Give(void* block, std::size_t size) noexcept;
    // How many blocks of `size` this thread keeps now.
    static std::size_t KeptOf(std::size_t size);
    // False where nothing is kept (under AddressSanitizer).
    static bool Keeps();
};

}  // namespace engine
