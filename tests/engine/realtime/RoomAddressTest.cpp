/*
 * Checks how a room name and a prefix become the subjects and storage keys of a RoomAddress, and
 * how such keys are read back. The room name turns into a hex token that both subjects and keys
 * carry. The readers answer with an empty string or no value when a key belongs to another room or
 * is of another kind.
 */
#include "engine/realtime/RoomAddress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

bool OnlyHex(const std::string& text) {
    // Empty text passes too, which the empty room name relies on: its token is just "r", with
    // nothing after the first character.
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(RoomAddressTest, NoCharacterOfARoomNameReachesASubjectOrAKey) {
    // Names that would widen a subscription ("*", ">"), add tokens (".") or break a subject
    // (space, empty, non-ASCII) if they were used as they are.
    std::vector<std::string> names = {
        "acme.test", "acme",          "acme.test.>",         "*", ">", "acme.*", "a b",
        "",          "\xC3\xA9.test", std::string("a\0b", 3)};
    std::set<std::string> tokens;
    for (const std::string& name : names) {
        RoomAddress address("orvel", name);
        const std::string& token = address.RoomToken();
        EXPECT_EQ(token[0], 'r');
        EXPECT_TRUE(OnlyHex(token.substr(1))) << token;
        EXPECT_EQ(address.PresenceSubject(), "orvel.room." + token + ".presence");
        EXPECT_EQ(address.RoomKeyPattern(), token + ".>");
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), names.size()) << "distinct names stay distinct";
    // Every byte becomes two lowercase digits: 'a' is 61, 'c' is 63 and the dot is 2e, so no dot
    // is left to split the token.
    EXPECT_EQ(RoomAddress("orvel", "acme.test").RoomToken(), "r61636d652e74657374");
}

TEST(RoomAddressTest, ModelKeysAreEncodedAndReadBack) {
    RoomAddress address("orvel.dev", "acme.test");
    std::string key = address.ModelKey("v.avatar.3.0");
    EXPECT_EQ(key.rfind(address.RoomToken() + ".m.", 0), 0u);
    EXPECT_EQ(address.ModelKeyOf(key), "v.avatar.3.0");
    EXPECT_EQ(address.ModelKeyOf(RoomAddress("orvel.dev", "other.test").ModelKey("v.avatar.3.0")),
              "")
        << "another room's key is not ours";
    // Each reader must refuse the other kinds of key, or a client claim could be taken for a
    // model.
    EXPECT_EQ(address.ModelKeyOf(address.ClientCounterKey()), "");
    EXPECT_EQ(address.ModelKeyOf(address.ClientClaimKey(3)), "");
    EXPECT_EQ(address.ClaimedClientID(address.ClientClaimKey(3)), 3);
    EXPECT_EQ(address.ClaimedClientID(address.ClientCounterKey()), std::nullopt);
    EXPECT_EQ(address.ClaimedClientID(key), std::nullopt);
    // A byte needs two digits, so the lone 6 cannot be decoded and the key is refused.
    EXPECT_EQ(address.ModelKeyOf(address.RoomToken() + ".m.6"), "") << "odd hex";
    EXPECT_EQ(address.ModelKeyOf(address.RoomToken() + ".m.zz"), "");
    EXPECT_EQ(address.Bucket(), "orvel_dev_rooms");
}

TEST(RoomAddressTest, PrefixesAreDotSeparatedPlainTokens) {
    struct Case {
        const char* prefix;
        bool valid;
    };
    // Dots may stand only between non-empty parts, so a leading, trailing or doubled dot fails
    // like a wildcard or a space.
    for (Case c : std::vector<Case>{{"orvel", true},
                                    {"orvel.dev-1_a", true},
                                    {"", false},
                                    {"orvel.", false},
                                    {".orvel", false},
                                    {"or..vel", false},
                                    {"orvel.*", false},
                                    {"orvel.>", false},
                                    {"or vel", false}}) {
        EXPECT_EQ(RoomAddress::IsValidPrefix(c.prefix), c.valid) << c.prefix;
    }
}

}  // namespace
}  // namespace engine::realtime
