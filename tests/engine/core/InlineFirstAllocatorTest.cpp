#include "engine/core/InlineFirstAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

using Element = std::shared_ptr<int>;
using List = std::vector<Element, InlineFirstAllocator<Element, 4>>;

// The list's first block is its owner's room while it fits; growing beyond it moves every
// element to the heap and frees the room for the next block that fits.
TEST(InlineFirstAllocatorTest, AListLivesInItsRoomUntilItOutgrowsIt) {
    InlineRoom<Element, 4> room;
    auto inRoom = [&](const List& list) {
        return static_cast<const void*>(list.data()) == static_cast<const void*>(room.bytes);
    };
    auto shared = std::make_shared<int>(7);
    {
        List list{InlineFirstAllocator<Element, 4>(&room)};
        list.reserve(4);
        EXPECT_TRUE(inRoom(list));
        for (int index = 0; index < 4; ++index) list.push_back(shared);
        EXPECT_TRUE(inRoom(list));
        list.push_back(shared);
        EXPECT_FALSE(inRoom(list));
        EXPECT_FALSE(room.taken);
        EXPECT_EQ(shared.use_count(), 6);
        list.resize(2);
        list.shrink_to_fit();
        EXPECT_TRUE(inRoom(list));
        EXPECT_EQ(*list.back(), 7);
        EXPECT_EQ(shared.use_count(), 3);
    }
    EXPECT_FALSE(room.taken);
    EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace engine
