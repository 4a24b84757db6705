/*
 * Finds the copy made of a source object through a hash table with linear probing, which Seal
 * builds from the pairs added. Pairs added after Seal stay unseen until it runs again.
 */
#include "engine/core/CloneMap.h"

#include <bit>
#include <cstdint>

namespace engine {

std::size_t CloneMap::Slot(const Object* source) const {
    // Fibonacci hashing of the address: the low bits of heap addresses are alike.
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & (table.size() - 1);
}

void CloneMap::Seal() {
    // Ten pairs give bit_ceil(21), so 32 slots; the empty ones left over are what ends a failed
    // search in CopyOf.
    table.assign(std::bit_ceil(copies.size() * 2 + 1), Entry{nullptr, nullptr});
    for (const Entry& entry : copies) {
        std::size_t slot = Slot(entry.first);
        while (table[slot].first != nullptr && table[slot].first != entry.first) {
            slot = (slot + 1) & (table.size() - 1);
        }
        table[slot] = entry;
    }
}

Object* CloneMap::CopyOf(const Object* source) const {
    if (table.empty() || source == nullptr) return nullptr;
    for (std::size_t slot = Slot(source);; slot = (slot + 1) & (table.size() - 1)) {
        if (table[slot].first == source) return table[slot].second;
        if (table[slot].first == nullptr) return nullptr;
    }
}

}  // namespace engine
