#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace engine {

// Room for the first `N` elements of one list, kept in its owner beside it (an object's
// components: most objects carry one to four), so that the list's first block is no allocation
// of its own and lies next to what reads it. A list that outgrows it takes its blocks from the
// heap; the owner must outlive the list and never move.
template <typename T, std::size_t N>
struct InlineRoom {
    alignas(T) unsigned char bytes[N * sizeof(T)];
    bool taken = false;
};

// A standard allocator that gives its list the owner's InlineRoom first.
template <typename T, std::size_t N>
class InlineFirstAllocator {
public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = InlineFirstAllocator<U, N>;
    };

    explicit InlineFirstAllocator(InlineRoom<T, N>* room) : room(room) {}
    template <typename U>
    InlineFirstAllocator(const InlineFirstAllocator<U, N>&) : room(nullptr) {}

    T* allocate(std::size_t count) {
        if (room != nullptr && !room->taken && count <= N) {
            room->taken = true;
            return reinterpret_cast<T*>(room->bytes);
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if (room != nullptr && block == reinterpret_cast<T*>(room->bytes)) {
            room->taken = false;
            return;
        }
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U, std::size_t M>
    friend class InlineFirstAllocator;
    bool operator==(const InlineFirstAllocator& other) const { return room == other.room; }

private:
    InlineRoom<T, N>* room;
};

}  // namespace engine
