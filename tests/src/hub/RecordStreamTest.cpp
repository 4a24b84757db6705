#include "tests/src/hub/RecordDump.h"

#include "src/hub/data/RecordStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using HubRecordDump::ReadFromDocument;
using HubRecordDump::ReadFromText;
using nlohmann::json;
using TQHubData::TQListing;

// Every answer read from its text gives the same listings, field for field, as the lenient read
// of its parsed document, or fails where that fails.
TEST(HubRecordStreamTest, ReadsTheSameListingsAsTheParsedDocument) {
    const std::vector<std::string> answers = {
        // Every field of a listing, nested records and lists, and keys no field keeps.
        R"({"total":2,"listings":[{"listingId":"L-1","name":"Pump","icon":7001,
            "kelbEligibility":true,"isUnlocked":1,"isMine":"TRUE","isRemix":0,
            "created":"2024-11-02T10:00:00Z","versionLabel":1.5,"orgIcon":true,
            "tags":["Safety",null,3,{"x":1},["y"],"Pumps"],
            "accessRights":[{"rights":"View","audience_desc":"Public","access_right_level":1},
                            "not a record",{"rights":"View,Download","access_right_level":"5"}],
            "assetStateRules":{"chipState":"production","isSandbox":false,"filledDots":3.0,
                               "sandboxDots":2.5,"productionDots":"12","unknown":{"a":[1,{}]}},
            "packages":[{"fileName":"pump.glb","fileType":"glb","uploadFileId":"F-1"}],
            "extra":{"listingId":"inner","deep":[[[{"name":"no"}]]]}},
           {"listingId":"L-2"}],"more":{"listings":"not these"}})",
        // Values of the wrong types: each field stays at its default, the listing is kept.
        R"({"listings":[{"name":["a"],"kelbEligibility":"maybe","isUnlocked":null,
            "tags":"Safety","accessRights":{"rights":"View"},"assetStateRules":[1],
            "packages":7,"icon":{"a":1},"listingId":null,"assetId":-12345678901234567890,
            "classification":18446744073709551615,"assetType":1e400}]})",
        // Case variants: the exact key wins, else the first variant in key order; of repeated
        // keys the last counts, even when it is refused.
        R"({"listings":[{"NAME":"shouted","name":"exact","Name":"title",
            "ICON":"1","icon":"2","Icon":"3","iCON":"4",
            "listingid":"b","LISTINGID":"a","ListingId":"c",
            "TAGS":["upper"],"tags":null,"Tags":["title"],
            "isMine":true,"isMine":"neither","assetStateRules":{"chipState":"a"},
            "assetStateRules":{"filledDots":2},"packages":[{"fileName":"x"}],"packages":"no"}]})",
        // Elements that are not objects yield no listing; an empty array none at all.
        R"({"listings":[1,"two",null,[{"name":"inner"}],{"name":"kept"},true]})",
        R"({"listings":[]})",
        // The last "listings" counts; a key of another case is not the array.
        R"({"listings":[{"name":"first"}],"listings":[{"name":"second"}]})",
        R"({"listings":[{"name":"first"}],"listings":{"name":"not an array"}})",
        R"({"Listings":[{"name":"case"}]})",
        // Not a search answer: not JSON, cut short, trailing text, not an object, no array.
        R"({"listings":[{"name":"cut)",
        R"({"listings":[{"name":"a"}]} trailing)",
        R"({"listings":[{"name":"a"}]},)",
        R"([{"listings":[]}])",
        R"("listings")",
        R"({"listing":[]})",
        R"({"listings":null})",
        "",
    };
    for (const std::string& answer : answers) {
        json expected = ReadFromDocument(answer);
        EXPECT_EQ(ReadFromText(answer), expected) << answer;
    }
}

TEST(HubRecordStreamTest, FailsWithTheReasonAndKeepsNothing) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {R"({"listings":[{"name":"a"}],)", "the answer is not JSON"},
        {R"([])", "the answer is not a JSON object"},
        {R"({"listings":{}})", "the answer has no \"listings\" array"},
        {R"({"listings":[],"listings":1})", "the answer has no \"listings\" array"},
    };
    for (const Case& c : cases) {
        auto read = HubRecordReader::ReadRecordArrayText<TQListing>(c.text, "listings");
        ASSERT_FALSE(read.IsOk()) << c.text;
        EXPECT_EQ(read.ErrorText(), c.error) << c.text;
    }
}

// Nesting deeper than any record goes is skipped without a frame per level.
TEST(HubRecordStreamTest, SkipsDeepValuesNoFieldKeeps) {
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    std::string answer =
        R"({"unknown":)" + deep + R"(,"listings":[{"extra":)" + deep + R"(,"name":"Pump"}]})";
    auto read = HubRecordReader::ReadRecordArrayText<TQListing>(answer, "listings");
    ASSERT_TRUE(read.IsOk()) << read.ErrorText();
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0]->name, "Pump");
}

}  // namespace
