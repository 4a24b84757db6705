/*
 * Checks that positions and lengths count characters while offsets count bytes, for well-formed
 * text and for broken sequences.
 */
#include "engine/ui/Utf8Text.h"

#include <gtest/gtest.h>

namespace engine::ui {
namespace {

TEST(Utf8TextTest, CountsAndEditsByCharacter) {
    // "aé€😀": one, two, three and four bytes.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf8Text::Length(text), 4);
    EXPECT_EQ(Utf8Text::Characters(text),
              (std::vector<std::string_view>{"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}));
    struct Case {
        int position;
        std::size_t offset;
    };
    // The offsets are running sums of the byte lengths 1, 2, 3 and 4; position 9 lies past the end
    // and stops at 10.
    for (const Case& item :
         {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{4, 10}, Case{9, 10}}) {
        EXPECT_EQ(Utf8Text::ByteOffset(text, item.position), item.offset) << item.position;
    }
    EXPECT_EQ(Utf8Text::Insert(text, 2, "x"), "a\xC3\xA9x\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8Text::Erase(text, 1, 2), "a\xF0\x9F\x98\x80");
    // Five characters are asked for and one is left, so the erase stops at the end of the text.
    EXPECT_EQ(Utf8Text::Erase(text, 3, 5), "a\xC3\xA9\xE2\x82\xAC");
}

TEST(Utf8TextTest, StrayAndCutBytesCountAsOneCharacterEach) {
    // A continuation byte alone, then a three-byte lead cut short by the end.
    const std::string text = "\x80z\xE2\x82";
    EXPECT_EQ(Utf8Text::Length(text), 3);
    EXPECT_EQ(Utf8Text::ByteOffset(text, 2), 2u);
    EXPECT_EQ(Utf8Text::Erase(text, 2, 1), "\x80z");
    EXPECT_EQ(Utf8Text::Length(""), 0);
}

}  // namespace
}  // namespace engine::ui
