/*
 * Checks the arithmetic behind client ids: reading a stored counter, writing the one after an id,
 * and choosing a value to restart from when the stored text cannot be used. The concern throughout
 * is that no input yields a negative or wrapped id.
 */
#include "engine/realtime/ClientCounter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

TEST(ClientCounterTest, OnlyAPlainDecimalInRangeIsTrusted) {
    struct Case {
        std::string text;
        std::optional<int> next;
    };
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits, and the twenty nines do not fit
    // in 64 bits either. The last text has an explicit length so that its null byte is kept.
    std::vector<Case> cases = {
        {"0", 0},
        {"41", 41},
        {"2147483646", 2147483646},
        {"2147483647", std::nullopt},  // no id follows it without overflow
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"05", std::nullopt},
        {"5x", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {std::string("5\0", 2), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ClientCounter::Parse(c.text), c.next) << c.text;
}

TEST(ClientCounterTest, TheLastIdDoesNotWrapAndARestartStaysInRange) {
    EXPECT_EQ(ClientCounter::Following(2147483646), "2147483647");
    EXPECT_EQ(ClientCounter::Parse(ClientCounter::Following(2147483646)), std::nullopt)
        << "the counter after the last id is repaired, not read as a negative id";

    // The result is the larger of the two arguments as long as it is in range.
    EXPECT_EQ(ClientCounter::Restart(12, 0), 12) << "past every id handed out in order";
    EXPECT_EQ(ClientCounter::Restart(12, 40), 40) << "past an id found claimed";
    EXPECT_EQ(ClientCounter::Restart(0, -3), 0);
    // Cast to int, these revisions could turn into the limit itself, 0 or -1.
    for (std::uint64_t revision :
         {std::uint64_t{2147483647}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        int restart = ClientCounter::Restart(revision, 0);
        EXPECT_GE(restart, 0) << revision;
        EXPECT_LT(restart, ClientCounter::LIMIT) << revision;
    }
}

}  // namespace
}  // namespace engine::realtime
