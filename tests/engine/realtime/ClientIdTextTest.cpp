/*
 * Checks that text becomes a client ID only when it is a plain decimal number in range, and gives
 * nothing otherwise.
 */
#include "engine/realtime/ClientIdText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

TEST(ClientIdTextTest, OnlyAPlainDecimalInRangeNamesAClient) {
    struct Case {
        std::string text;
        std::optional<int> next;
    };
    // 2147483646, one below the largest 32-bit int, is the last accepted value. 4294967296 is 2^32
    // and would wrap to 0 in 32 bits.
    std::vector<Case> cases = {
        {"0", 0},
        {"41", 41},
        {"2147483646", 2147483646},
        {"2147483647", std::nullopt},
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
    for (const Case& c : cases) EXPECT_EQ(ClientIdText::Parse(c.text), c.next) << c.text;
}

}  // namespace
}  // namespace engine::realtime
