/*
 * Tests a result type that carries either a value or an error text, and the macro that unwraps it
 * or returns the failure from the enclosing function. Small helpers chain such calls, so each test
 * sees what reaches the outermost caller.
 */
#include "engine/core/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace engine {
namespace {

Result<int> Parse(const std::string& text) {
    // Empty text needs its own check: the search finds no wrong character in it, and std::stoi
    // would then throw instead of a Failure being returned.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return Failure("\"" + text + "\" is not a number");
    return std::stoi(text);
}

Status CheckPositive(int value) {
    if (value <= 0) return Failure("not positive");
    return Ok();
}

// Two tries in a row: the first failure stops the function.
Result<int> ParseSumOfPositives(const std::string& first, const std::string& second) {
    const int a = ENGINE_TRY(Parse(first));
    ENGINE_TRY(CheckPositive(a));
    const int b = ENGINE_TRY(Parse(second));
    ENGINE_TRY(CheckPositive(b));
    return a + b;
}

TEST(ResultTest, TryGivesTheValueOrPassesTheFirstFailureUp) {
    struct Case {
        const char* first;
        const char* second;
        std::optional<int> sum;
        const char* error;
    };
    // In the third row 0 parses but is not positive, so the function returns before "y" is looked
    // at and its parse error never appears.
    const Case cases[] = {
        {"2", "3", 5, ""},
        {"x", "3", std::nullopt, "\"x\" is not a number"},
        {"0", "y", std::nullopt, "not positive"},
        {"4", "", std::nullopt, "\"\" is not a number"},
        {"4", "0", std::nullopt, "not positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        const Result<int> sum = ParseSumOfPositives(c.first, c.second);
        // Stops here on a mismatch, because reading the value of a failed result below would end
        // the process.
        ASSERT_EQ(sum.IsOk(), c.sum.has_value());
        if (c.sum) EXPECT_EQ(*sum, *c.sum);
        EXPECT_EQ(sum.ErrorText(), c.error);
    }
}

Result<std::unique_ptr<int>> MakeBox(int value) {
    return std::make_unique<int>(value);
}

Result<int> Unbox(int value) {
    // A unique_ptr cannot be copied, so this compiles only if the macro moves the value out.
    std::unique_ptr<int> box = ENGINE_TRY(MakeBox(value));
    return *box;
}

TEST(ResultTest, TryMovesAMoveOnlyValueOut) {
    EXPECT_EQ(*Unbox(7), 7);
}

TEST(ResultDeathTest, ReadingAFailedResultsValueIsAProgrammingError) {
    Result<std::string> failed = Failure("no");
    const Result<std::string>& constant = failed;
    EXPECT_DEATH((void)failed.Value(), "failed result");
    EXPECT_DEATH((void)*failed, "failed result");
    EXPECT_DEATH((void)failed->size(), "failed result");
    EXPECT_DEATH((void)constant.Value(), "failed result");
    // The statement of a death test runs in a child process, so nothing is moved from in this one.
    EXPECT_DEATH((void)std::move(failed).Value(), "failed result");
}

}  // namespace
}  // namespace engine
