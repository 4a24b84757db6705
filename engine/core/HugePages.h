#pragma once

#include <cstddef>

namespace engine {

// Large blocks that are about to be filled (a download's body, a mesh's arrays, tens of MB each)
// fault in one page at a time as they are first written: 4 KB pages make that a fault every
// 4 KB, a good part of a load's time. Where the kernel hands out 2 MB pages on request, asking
// for them makes it a fault every 2 MB.
class HugePages {
public:
    // Asks for 2 MB pages for the whole 2 MB stretches of [data, data + bytes), before they are
    // touched; a hint, ignored where the kernel does not give them. Blocks under 4 MB are left
    // alone, and so is everything outside the block.
    static void Advise(const void* data, std::size_t bytes);
};

}  // namespace engine
