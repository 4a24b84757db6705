#include "engine/net/Json.h"

#include <gtest/gtest.h>

namespace engine::net {
namespace {

TEST(JsonTest, ParseRefusesMalformedTextWithoutThrowing) {
    for (const char* text : {"", "{", "{\"a\":}", "nul", "[1,]", "{\"a\":1} trailing", "\xff"}) {
        EXPECT_EQ(ParseJson(text), std::nullopt) << text;
    }
    std::optional<Json> parsed = ParseJson(R"({"a":[1,2],"b":null})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["a"][1], 2);
}

TEST(JsonTest, TextOfRendersEachKind) {
    Json object = Json::parse(
        R"({"s":"text","i":42,"neg":-7,"f":1.5,"t":true,"n":null,"o":{"x":1},"a":[1,"b"]})");
    struct Case {
        const char* key;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"s", "text"}, {"i", "42"},     {"neg", "-7"},       {"f", "1.5"},        {"t", "true"},
        {"n", ""},     {"missing", ""}, {"o", R"({"x":1})"}, {"a", R"([1,"b"])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(object, c.key), c.text) << c.key;
    }
    EXPECT_EQ(TextOf(Json::array({1}), "s"), "");
    EXPECT_EQ(TextOf(Json("text"), "s"), "");
}

TEST(JsonTest, FindIsExactThenCaseInsensitive) {
    Json object = Json::parse(R"({"Key":1,"key":2,"OTHER":3})");
    EXPECT_EQ(Find(object, "key"), Json(2));
    EXPECT_EQ(Find(object, "other"), std::nullopt);
    EXPECT_EQ(FindCaseInsensitive(object, "key"), Json(2));
    EXPECT_EQ(FindCaseInsensitive(object, "KEY"), Json(1));
    EXPECT_EQ(FindCaseInsensitive(object, "other"), Json(3));
    EXPECT_EQ(FindCaseInsensitive(object, "absent"), std::nullopt);
    EXPECT_EQ(FindCaseInsensitive(Json::array(), "key"), std::nullopt);
}

TEST(JsonTest, IntegerOfAcceptsNumbersAndDecimalText) {
    Json object = Json::parse(
        R"({"n":4011,"t":"4011","neg":"-3","whole":4011.0,"frac":1.5,"plus":"+4","space":" 4","suffix":"12abc",
            "empty":"","huge":"99999999999999999999","hugeNumber":18446744073709551615,"null":null,"bool":true})");
    struct Case {
        const char* key;
        std::optional<long long> value;
    };
    const std::vector<Case> cases = {
        {"n", 4011},
        {"t", 4011},
        {"neg", -3},
        {"whole", 4011},
        {"frac", std::nullopt},
        {"plus", std::nullopt},
        {"space", std::nullopt},
        {"suffix", std::nullopt},
        {"empty", std::nullopt},
        {"huge", std::nullopt},
        {"hugeNumber", std::nullopt},
        {"null", std::nullopt},
        {"bool", std::nullopt},
        {"absent", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerOf(object, c.key), c.value) << c.key;
    }
}

TEST(JsonTest, CompactDumpKeepsOrderedKeysAndSurvivesBadUtf8) {
    OrderedJson body;
    body["client_id"] = "id";
    body["grant_type"] = "urn:ietf:params:grant-type:device_code";
    body["device_code"] = "a b";
    EXPECT_EQ(
        CompactDump(body),
        R"({"client_id":"id","grant_type":"urn:ietf:params:grant-type:device_code","device_code":"a b"})");
    EXPECT_EQ(CompactDump(Json::parse(R"({ "b" : [ 1 , 2 ] , "a" : {} })")),
              R"({"a":{},"b":[1,2]})");
    EXPECT_NO_THROW(CompactDump(Json(std::string("bad \xff byte"))));
}

}  // namespace
}  // namespace engine::net
