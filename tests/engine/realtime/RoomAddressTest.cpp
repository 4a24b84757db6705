/*
 * Pins the exact text that RoomAddress builds from a subject prefix and a room name: the room
 * token, presence subjects, model keys and bucket name. It also checks the way back: ModelOf and
 * SenderOf return what was put in, or nothing for text of another room or shape. The tests work on
 * strings alone, without a server, and share no state.
 */
#include "engine/realtime/RoomAddress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

// True for an empty string as well, so a token that is only the letter r passes. Upper-case digits
// fail.
bool OnlyHex(const std::string& text) {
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
        EXPECT_EQ(address.PresenceSubject(7), "orvel.room." + token + ".presence.7");
        EXPECT_EQ(address.RoomKeyPattern(), token + ".>");
        tokens.insert(token);
    }
    // Two names that shared a token would leave fewer than ten entries in the set, and their rooms
    // would share subjects and keys.
    EXPECT_EQ(tokens.size(), names.size()) << "distinct names stay distinct";
    // Two hex digits for each byte after the r: "acme" is 61 63 6d 65, the dot is 2e and "test" is
    // 74 65 73 74.
    EXPECT_EQ(RoomAddress("orvel", "acme.test").RoomToken(), "r61636d652e74657374");
}

TEST(RoomAddressTest, ModelKeysNameTheirOwnerAndAreReadBack) {
    RoomAddress address("orvel.dev", "acme.test");
    const std::string owned = address.ModelKey(3, "v.avatar.3.0");
    EXPECT_EQ(owned, address.RoomToken() + ".o.3." + HexEncode("v.avatar.3.0"));
    // Owner -1 means shared: the key then has an "s" part and no id, where an owned one has "o"
    // and the id.
    const std::string shared = address.ModelKey(-1, "v.shared.0");
    EXPECT_EQ(shared, address.RoomToken() + ".s." + HexEncode("v.shared.0"));
    // Asserted rather than expected, because the next lines dereference the optional.
    ASSERT_TRUE(address.ModelOf(owned));
    EXPECT_EQ(address.ModelOf(owned)->owner, 3);
    EXPECT_EQ(address.ModelOf(owned)->key, "v.avatar.3.0");
    ASSERT_TRUE(address.ModelOf(shared));
    EXPECT_EQ(address.ModelOf(shared)->owner, -1);
    EXPECT_EQ(address.ModelOf(shared)->key, "v.shared.0");
    EXPECT_FALSE(address.ModelOf(RoomAddress("orvel.dev", "other.test").ModelKey(3, "v.a.0")))
        << "another room's key is not ours";
    const std::string room = address.RoomToken();
    // Hex 61 is a readable key, so the last four fail only by their owner (03, -1, x) or their
    // kind (m). The earlier ones have no key part, an empty one, or one that is not whole hex
    // bytes.
    for (const std::string& other : std::vector<std::string>{
             room + ".clients", room + ".s.6", room + ".s.zz", room + ".s.", room + ".o.3",
             room + ".o.03.61", room + ".o.-1.61", room + ".o.x.61", room + ".m.61"}) {
        EXPECT_FALSE(address.ModelOf(other)) << other;
    }
    // The dot of the prefix becomes an underscore here, and the room's name plays no part.
    EXPECT_EQ(address.Bucket(), "orvel_dev_rooms");
}

TEST(RoomAddressTest, TheSenderIsReadFromItsSubjectOnly) {
    RoomAddress address("orvel", "acme.test");
    EXPECT_EQ(address.SenderOf(address.PresenceSubject(12)), 12);
    // Id 0 is a real sender, so "no sender" has to be nullopt and not zero.
    EXPECT_EQ(address.SenderOf(address.UnreliableSubject(0)), 0);
    const std::string room = "orvel.room." + address.RoomToken();
    // An id counts only in the form PresenceSubject writes: 012 is not read as 12, and a further
    // token after the id spoils the match.
    for (const std::string& other : std::vector<std::string>{
             room + ".presence.*", room + ".presence.012", room + ".presence.1.2",
             room + ".other.3", RoomAddress("orvel", "other.test").PresenceSubject(3),
             "orvel.room.x.presence.3"}) {
        EXPECT_EQ(address.SenderOf(other), std::nullopt) << other;
    }
}

TEST(RoomAddressTest, PrefixesAreDotSeparatedPlainTokens) {
    struct Case {
        const char* prefix;
        bool valid;
    };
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
