/*
 * Runs Text::StripTags over a table of raw strings and compares each result with the expected
 * plain text. Recognised tags vanish, a line break tag becomes a newline, and unknown or unclosed
 * tags survive unchanged.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui {
namespace {

TEST(TextTest, PlainTextDropsKnownTagsOnly) {
    struct Case {
        std::string raw;
        std::string plain;
    };
    const std::vector<Case> cases = {
        {"<pos=40%>Distribution A", "Distribution A"},
        {"<pos=22%>Rights + Creative Commons BY", "Rights + Creative Commons BY"},
        {"<b>Bold</b> and <color=#ff0000>red</color>", "Bold and red"},
        {"<#00ff00>green", "green"},
        {"line<br>break", "line\nbreak"},
        {"a < b and c > d", "a < b and c > d"},
        {"<unknown>stays", "<unknown>stays"},
        {"<pos=9%", "<pos=9%"},
        {"<>", "<>"},
    };
    for (const Case& item : cases) {
        // The raw string labels a failure, since every case shares this one assertion.
        EXPECT_EQ(Text::StripTags(item.raw), item.plain) << item.raw;
    }
}

}  // namespace
}  // namespace engine::ui
