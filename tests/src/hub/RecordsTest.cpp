/*
 * Checks how HubRecordReader turns JSON into records: which values convert, how keys find their
 * fields, how absent, null and empty stay apart, and what a bad value costs. The tests read small
 * pieces of JSON into a record and look at its fields or at the error. A read is strict unless
 * told otherwise and fails as a whole; a lenient read leaves out the bad value, keeps the rest and
 * reports the path of what it dropped.
 */
#include "src/hub/data/HubRecordReader.h"

#include <gtest/gtest.h>

namespace {

using HubRecordReader::FieldKind;
using HubRecordReader::ReadMode;
using HubRecordReader::Rule;
using HubRecordReader::ValueKind;
using nlohmann::json;
using namespace TQHubData;

// One table of what converts: a field kind, a JSON value, and what the field holds after.
TEST(HubRecordsTest, ConversionTableDecidesEveryScalarConversion) {
    // The value is JSON text, so a string carries its own quotes. For a row that does not convert,
    // the expected text is not looked at.
    struct Case {
        const char* value;
        FieldKind field;
        bool converts;
        std::string expected;  // text form of the field after a successful conversion
    };
    // Null counts as a value for Text, where it means absent, but is refused for Bool and Int.
    // Numbers must be whole for Int and Bool: 4.0 gives 4 and 7 gives true, while 4.5 and 0.5 are
    // refused. The range ends are exact: -2147483648 still fits 32 bits and 2147483648 is one too
    // many.
    const std::vector<Case> cases = {
        {R"("abc")", FieldKind::Text, true, "abc"},
        {R"("")", FieldKind::Text, true, ""},
        {"null", FieldKind::Text, true, "<absent>"},
        {"42", FieldKind::Text, true, "42"},
        {"1.5", FieldKind::Text, true, "1.5"},
        {"true", FieldKind::Text, true, "true"},
        {"[1]", FieldKind::Text, false, ""},
        {R"({"a":1})", FieldKind::Text, false, ""},
        {"true", FieldKind::Bool, true, "1"},
        {R"("FALSE")", FieldKind::Bool, true, "0"},
        {R"("yes")", FieldKind::Bool, false, ""},
        {"0", FieldKind::Bool, true, "0"},
        {"7", FieldKind::Bool, true, "1"},
        {"0.5", FieldKind::Bool, false, ""},
        {"null", FieldKind::Bool, false, ""},
        {"12", FieldKind::Int, true, "12"},
        {"-3", FieldKind::Int, true, "-3"},
        {"4.0", FieldKind::Int, true, "4"},
        {"4.5", FieldKind::Int, false, ""},
        {R"("4011")", FieldKind::Int, true, "4011"},
        {R"("12abc")", FieldKind::Int, false, ""},
        {"2147483648", FieldKind::Int, false, ""},
        {"-2147483648", FieldKind::Int, true, "-2147483648"},
        {"null", FieldKind::Int, false, ""},
        {"true", FieldKind::Int, false, ""},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.value) + " into kind " +
                     std::to_string(static_cast<int>(entry.field)));
        json value = json::parse(entry.value);
        bool converted = false;
        std::string shown;
        // Convert takes its target type at compile time, so the row's field kind has to be mapped
        // to a type by hand; a new scalar kind needs a branch here.
        if (entry.field == FieldKind::Text) {
            auto field = HubRecordReader::Convert<Text>(value);
            converted = field.IsOk();
            // The first star opens the result and the second the optional text inside it, because
            // a successful conversion can still hold an absent text.
            if (converted) shown = *field ? **field : "<absent>";
        } else if (entry.field == FieldKind::Bool) {
            auto field = HubRecordReader::Convert<bool>(value);
            converted = field.IsOk();
            if (converted) shown = *field ? "1" : "0";
        } else {
            auto field = HubRecordReader::Convert<std::int32_t>(value);
            converted = field.IsOk();
            if (converted) shown = std::to_string(*field);
        }
        EXPECT_EQ(converted, entry.converts);
        if (entry.converts) EXPECT_EQ(shown, entry.expected);
    }
    // Lists and records: null is absent, their own JSON kind is read, everything else refused.
    EXPECT_EQ(HubRecordReader::RuleFor(FieldKind::List, ValueKind::Null), Rule::Absent);
    // The two containers do not stand in for each other: a list refuses an object and a record
    // refuses an array.
    EXPECT_EQ(HubRecordReader::RuleFor(FieldKind::List, ValueKind::Object), Rule::Refuse);
    EXPECT_EQ(HubRecordReader::RuleFor(FieldKind::Record, ValueKind::Array), Rule::Refuse);
}

TEST(HubRecordsTest, ExactKeyWinsOverCaseVariantsAndUnknownKeysAreIgnored) {
    // In key order "NAME" comes before "name", so a reader that took the first match regardless of
    // case would return "shouted".
    json answer = {{"NAME", "shouted"},
                   {"name", "exact"},
                   {"ICON", "77"},
                   {"unknownKey", 1},
                   {"IsUnlocked", true}};
    // This read is strict, which shows that an unknown key is no error even there.
    auto read = HubRecordReader::Read<TQListing>(answer);
    ASSERT_TRUE(read.IsOk()) << read.ErrorText();
    EXPECT_EQ(read->name, "exact");
    EXPECT_EQ(read->icon, "77");
    EXPECT_TRUE(read->isUnlocked);
}

TEST(HubRecordsTest, AbsentNullAndEmptyStayApart) {
    // Four states in one object: an empty text, a null text, a null list and an empty list. The
    // version label is left out altogether and must read the same as the nulls.
    auto read = HubRecordReader::Read<TQListing>(json{{"certifiedBy", ""},
                                                      {"authorizedBy", nullptr},
                                                      {"tags", nullptr},
                                                      {"packages", json::array()}});
    ASSERT_TRUE(read.IsOk());
    // Compared with an optional holding "", so an absent value would fail here although both look
    // empty.
    EXPECT_EQ(read->certifiedBy, std::optional<std::string>(""));
    EXPECT_FALSE(read->authorizedBy.has_value());
    EXPECT_FALSE(read->versionLabel.has_value());
    EXPECT_FALSE(read->tags.has_value());
    ASSERT_TRUE(read->packages.has_value());
    EXPECT_TRUE(read->packages->empty());
}

TEST(HubRecordsTest, StrictReadFailsWholeAndLenientReadDropsOnlyTheBadValue) {
    // Three bad values at three places: a plain field, one element of a list and a field of a
    // nested record.
    json listing = {{"name", "Pump"},
                    {"isRemix", "maybe"},
                    {"tags", {"a", json::object(), "b"}},
                    {"assetStateRules", {{"chipState", "sandbox"}, {"filledDots", "x"}}}};
    EXPECT_FALSE(HubRecordReader::Read<TQListing>(listing).IsOk());

    std::vector<HubRecordReader::ReadError> errors;
    auto lenient = HubRecordReader::Read<TQListing>(listing, ReadMode::Lenient, &errors);
    ASSERT_TRUE(lenient.IsOk());
    EXPECT_EQ(lenient->name, "Pump");
    EXPECT_FALSE(lenient->isRemix);
    // The refused element is taken out and the list closes up, so "b" moves from position 2 to 1.
    // The error path below still counts positions in the input, hence "tags.[1]".
    EXPECT_EQ(lenient->tags, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(lenient->assetStateRules);
    EXPECT_EQ(lenient->assetStateRules->chipState, "sandbox");
    // A dropped value leaves the field at its default, here 0, and the nested record around it
    // survives.
    EXPECT_EQ(lenient->assetStateRules->filledDots, 0);
    std::vector<std::string> paths;
    for (const auto& error : errors) paths.push_back(error.path);
    // Errors come in the order the record visits its fields, not in key order, where
    // "assetStateRules" would be first. Reordering the fields of the record changes this list.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"isRemix", "tags.[1]", "assetStateRules.filledDots"}));
    auto strict = HubRecordReader::Read<TQListing>(listing);
    // The strict read reports the same field that heads the lenient list.
    EXPECT_EQ(strict.ErrorText(), "cannot read isRemix: value of the wrong type");
}

TEST(HubRecordsTest, EveryFieldFindsItsKeyWhateverTheKeysAroundIt) {
    // Keys before, between and after the fields' names in key order, in other cases, and an
    // exact key beside a case variant: each field takes its exact key, else its first variant.
    json rules = {{"AAA", true},
                  {"CANEDIT", true},
                  {"canedit", false},
                  {"isLocked", true},
                  {"chipstate", "lower"},
                  {"ChipState", "mixed"},
                  {"filledDots", 3},
                  {"FILLEDDOTS", 9},
                  {"isarchived", true},
                  {"stateLabel", "Ready"},
                  {"zzz", "after"},
                  {"canReplaceUpload", true},
                  {"CanReplaceUploadX", false}};
    auto read = HubRecordReader::Read<TQHubData::TQAssetStateRulesThread>(rules);
    ASSERT_TRUE(read.IsOk()) << read.ErrorText();
    EXPECT_TRUE(read->canEdit);  // "CANEDIT" comes first of the two variants
    EXPECT_TRUE(read->isLocked);
    // Neither spelling is exact. Capitals sort before small letters, so "ChipState" is the first
    // variant and its value wins over "lower".
    EXPECT_EQ(read->chipState, "mixed");
    // "FILLEDDOTS" sorts earlier, but the exact key takes precedence, so the field holds 3 and not
    // 9.
    EXPECT_EQ(read->filledDots, 3);
    EXPECT_TRUE(read->isArchived);
    EXPECT_EQ(read->stateLabel, "Ready");
    // "CanReplaceUploadX" starts with the field's name in another case and holds false; a match on
    // the beginning alone could pick it up.
    EXPECT_TRUE(read->canReplaceUpload);
    // Fields without a key in the input keep their defaults: false for a flag, absent for a text.
    EXPECT_FALSE(read->isSandbox);
    EXPECT_FALSE(read->stateShortName.has_value());

    // An empty object and one whose keys all sort after the fields' names.
    EXPECT_FALSE(HubRecordReader::Read<TQListing>(json::object())->name.has_value());
    auto late = HubRecordReader::Read<TQListing>(json{{"~", 1}, {"zzz", 2}});
    ASSERT_TRUE(late.IsOk());
    EXPECT_FALSE(late->name.has_value());
}

TEST(HubRecordsTest, ThreadWithNullHierarchyLevelFailsTheWholeThreadsAnswer) {
    auto good = HubRecordReader::ReadArrayText<TQVersion>(
        R"([{"majorVersion":"1","threads":[{"assetVersionId":"v1","hierarchyLevel":2,"versionLabel":"1.0"}]}])");
    ASSERT_TRUE(good.IsOk()) << good.ErrorText();
    EXPECT_EQ((*good)[0].threads->at(0).hierarchyLevel, 2);
    // An Int refuses null, and a strict read passes that failure up from the thread through its
    // version to the whole array, so no version is returned.
    auto bad = HubRecordReader::ReadArrayText<TQVersion>(
        R"([{"majorVersion":"1","threads":[{"assetVersionId":"v1","hierarchyLevel":null}]}])");
    EXPECT_FALSE(bad.IsOk());
    // Two different failures end the same way: the first text is valid JSON but an array where an
    // object is needed, the second is not JSON. Both come back as a failed result, without a
    // throw.
    EXPECT_FALSE(HubRecordReader::ReadText<TQDetails>("[1,2]").IsOk());
    EXPECT_FALSE(HubRecordReader::ReadText<TQDetails>("{not json").IsOk());
}

TEST(HubRecordsTest, NestedDetailsAndPermissionsRead) {
    // Details can hold another details record, so the reader has to go through the same type
    // twice, once for the listing and once for its original.
    auto details = HubRecordReader::ReadText<TQDetails>(
        R"({"listingId":"L1","originalDetails":{"listingId":"L0","name":"First"},"audience_desc":1,
            "distributions":[{"appPackageName":"com.acme.app"}]})");
    ASSERT_TRUE(details.IsOk()) << details.ErrorText();
    ASSERT_TRUE(details->originalDetails);
    EXPECT_EQ(details->originalDetails->name, "First");
    // at() throws on an empty list, so a lost element fails the test instead of reading past the
    // end.
    EXPECT_EQ(details->distributions->at(0).appPackageName, "com.acme.app");
    auto permission = HubRecordReader::ReadText<TQPermission>(
        R"({"userAccessRights":[{"audience":"Members","rights":[{"right":"View"},{"right":"Download"}]}],
            "contactInformation":{"firstName":"Ada"},"releaseCountries":[{"countryId":1,"countryCode":"GB"}]})");
    ASSERT_TRUE(permission.IsOk()) << permission.ErrorText();
    // A list inside a record inside a list: both rights must arrive under the one audience.
    EXPECT_EQ(permission->userAccessRights->at(0).rights->size(), 2u);
    EXPECT_EQ(permission->contactInformation->firstName, "Ada");
    EXPECT_EQ(permission->releaseCountries->at(0).countryCode, "GB");
}

}  // namespace
