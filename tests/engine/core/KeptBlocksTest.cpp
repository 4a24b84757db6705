/*
 * Exercises a per-thread store of freed memory blocks by giving blocks back and watching which
 * address the next request returns and how the kept count moves. Sizes that round up to the same
 * multiple of 16 share blocks, the last block given back is the first handed out, and sizes above
 * the largest kept one bypass the store.
 */
#include "engine/core/KeptBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Sizes are kept in steps of 16 bytes: a block serves any size of its step.
TEST(KeptBlocksTest, ABlockGivenBackIsTheNextTakenOfItsStep) {
    if (!KeptBlocks::Keeps()) GTEST_SKIP() << "nothing is kept under AddressSanitizer";
    struct Case {
        std::size_t given;
        std::size_t taken;
        bool same;
    };
    // 97 and 100 both round up to 112, so they share a block; 112 ends that step and 113 belongs
    // to the next one, which ends at 128.
    const std::vector<Case> cases = {
        {100, 100, true}, {100, 112, true}, {97, 100, true},  {112, 113, false},
        {48, 200, false}, {1, 16, true},    {512, 512, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.given) + " then " + std::to_string(item.taken));
        void* block = KeptBlocks::Take(item.given);
        // Read after Take, because Take may itself have used up a kept block and lowered the
        // count.
        std::size_t before = KeptBlocks::KeptOf(item.given);
        KeptBlocks::Give(block, item.given);
        EXPECT_EQ(KeptBlocks::KeptOf(item.given), before + 1);
        void* next = KeptBlocks::Take(item.taken);
        EXPECT_EQ(next == block, item.same);
        // Goes back under the size it was taken with, since the size alone decides which step
        // receives it.
        KeptBlocks::Give(next, item.taken);
    }
}

// A page's parts come back in the reverse order of their making; the next page takes the same
// blocks in the same order.
TEST(KeptBlocksTest, BlocksComeBackLastInFirstOut) {
    if (!KeptBlocks::Keeps()) GTEST_SKIP() << "nothing is kept under AddressSanitizer";
    std::vector<void*> made;
    for (int index = 0; index < 100; ++index) made.push_back(KeptBlocks::Take(144));
    for (auto block = made.rbegin(); block != made.rend(); ++block) KeptBlocks::Give(*block, 144);
    for (void* block : made) EXPECT_EQ(KeptBlocks::Take(144), block);
    for (void* block : made) KeptBlocks::Give(block, 144);
}

TEST(KeptBlocksTest, LargeBlocksAndOtherThreadsBlocksAreNotKeptHere) {
    std::size_t large = KeptBlocks::LARGEST + 1;
    KeptBlocks::Give(KeptBlocks::Take(large), large);
    EXPECT_EQ(KeptBlocks::KeptOf(large), 0u);

    std::size_t before = KeptBlocks::KeptOf(64);
    std::size_t keptThere = 0;
    std::thread other([&] {
        KeptBlocks::Give(KeptBlocks::Take(64), 64);
        keptThere = KeptBlocks::KeptOf(64);
    });
    other.join();
    EXPECT_EQ(KeptBlocks::KeptOf(64), before);
    // A new thread begins with nothing kept, so its single Give leaves exactly one.
    EXPECT_EQ(keptThere, KeptBlocks::Keeps() ? 1u : 0u);
}

}  // namespace
}  // namespace engine
