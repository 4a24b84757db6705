/*
 * Writes property updates and room envelopes to bytes, reads them back, and feeds the decoders
 * damaged input. An update is a run of entries without a count, each a four-byte id, a one-byte
 * tag and a payload, so the decoder walks to the end of the buffer. The decoders return a result
 * that tests false on failure and, for updates, also carries an error text. Damaged bytes are
 * written out by hand, because the writers give no way to produce them.
 */
#include "engine/realtime/RoomMessages.h"
#include "engine/realtime/UpdateCodec.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace engine::realtime {
namespace {

// Narrows each int to one byte, so values such as 0xff and 'a' can be listed without a cast.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

TEST(UpdateCodecTest, EveryValueTypeSurvivesTheRoundTrip) {
    std::vector<UpdateEntry> entries = {
        {3, std::int32_t{-7}},
        {2, RealtimeString{"Ada Lovelace \xE2\x9C\x93"}},
        {11, RealtimeString{""}},
        {12, RealtimeString{}},
        {5, true},
        {6, std::int64_t{1'700'000'000'123}},
        {7, 0.25f},
        {8, glm::vec3(1.5f, -2.0f, 1e-30f)},
        {9, glm::quat(0.5f, -0.5f, 0.5f, -0.5f)},
        {std::numeric_limits<std::uint32_t>::max(),
         std::int32_t{std::numeric_limits<std::int32_t>::min()}},
    };
    UpdateWriter writer;
    std::size_t expectedLength = 0;
    for (const UpdateEntry& entry : entries) {
        writer.Write(entry.id, entry.value);
        // Length has to count the id and the tag besides the payload, or the sum falls short of
        // the buffer: an int32 takes 4 + 1 + 4 = 9 bytes.
        expectedLength += UpdateWriter::Length(entry.value);
    }
    EXPECT_EQ(writer.Bytes().size(), expectedLength);
    auto decoded = DecodeUpdate(writer.Bytes());
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    ASSERT_EQ(decoded->size(), entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ((*decoded)[index].id, entries[index].id);
        // The comparison has no tolerance, so a float such as 1e-30f must come back exactly.
        EXPECT_EQ((*decoded)[index].value, entries[index].value) << "entry " << index;
    }
    auto empty = DecodeUpdate({});
    ASSERT_TRUE(empty) << "an empty update carries no property";
    EXPECT_TRUE(empty->empty());
}

// Each damaged tail follows a complete entry with id 3. A decoder that returned the entries read
// before the damage would therefore fail here, which keeps a caller from applying half an update.
TEST(UpdateCodecTest, MalformedUpdatesAreRefusedWhole) {
    UpdateWriter good;
    good.Write(3, std::int32_t{1});
    std::vector<std::uint8_t> prefix = good.Bytes();
    auto after = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes = prefix;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    // In each tail the id is 2, and the byte after it is the tag. The length near 4 GiB catches a
    // bounds check that adds the length to an offset and wraps around in 32 bits.
    std::vector<Case> cases = {
        {"truncated id", after(Bytes({2, 0}))},
        {"id without tag", after(Bytes({2, 0, 0, 0}))},
        {"unknown tag", after(Bytes({2, 0, 0, 0, 99}))},
        {"tag zero", after(Bytes({2, 0, 0, 0, 0}))},
        {"truncated int", after(Bytes({2, 0, 0, 0, 1, 1, 2}))},
        {"truncated long", after(Bytes({2, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7}))},
        {"bool of 2", after(Bytes({2, 0, 0, 0, 3, 2}))},
        {"string longer than the rest", after(Bytes({2, 0, 0, 0, 5, 10, 0, 0, 0, 'a', 'b'}))},
        {"string length near 4 GiB", after(Bytes({2, 0, 0, 0, 5, 0xff, 0xff, 0xff, 0xff}))},
        {"truncated vector", after(Bytes({2, 0, 0, 0, 7, 0, 0, 0x80, 0x3f}))},
        {"NaN float", after(Bytes({2, 0, 0, 0, 4, 0, 0, 0xc0, 0x7f}))},
        {"infinite vector",
         after(Bytes({2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0x80, 0x7f, 0, 0, 0, 0}))},
    };
    for (const Case& c : cases) {
        auto decoded = DecodeUpdate(c.bytes);
        EXPECT_FALSE(decoded) << c.name << ": nothing of it is applied";
        EXPECT_FALSE(decoded.ErrorText().empty()) << c.name;
    }
}

TEST(UpdateCodecTest, EnvelopesRoundTripAndRefuseGarbage) {
    auto presence = DecodePresence(EncodePresence({PresenceKind::Hello, 42}));
    ASSERT_TRUE(presence);
    EXPECT_EQ(presence->kind, PresenceKind::Hello);
    EXPECT_EQ(presence->clientID, 42);

    auto record = DecodeStoredRecord(EncodeStoredRecord({7, Bytes({1, 2, 3})}));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->writerID, 7);
    EXPECT_EQ(record->update, Bytes({1, 2, 3}));

    auto unreliable = DecodeUnreliable(EncodeUnreliable({3, "v.scene.0", Bytes({9})}));
    ASSERT_TRUE(unreliable);
    EXPECT_EQ(unreliable->senderID, 3);
    EXPECT_EQ(unreliable->modelKey, "v.scene.0");
    EXPECT_EQ(unreliable->update, Bytes({9}));

    // These are an empty buffer, a different first byte, a kind of 9, an id cut to two bytes, one
    // byte too many, and an id that reads as -2 in signed little-endian form.
    std::vector<std::vector<std::uint8_t>> garbage = {{},
                                                      Bytes({2, 1, 0, 0, 0, 0}),
                                                      Bytes({1, 9, 0, 0, 0, 0}),
                                                      Bytes({1, 1, 0, 0}),
                                                      Bytes({1, 1, 0, 0, 0, 0, 0}),
                                                      Bytes({1, 1, 0xfe, 0xff, 0xff, 0xff})};
    for (const auto& bytes : garbage) EXPECT_FALSE(DecodePresence(bytes));
    EXPECT_FALSE(DecodeStoredRecord(Bytes({1, 0, 0})));
    // The tail announces five characters and carries one.
    EXPECT_FALSE(DecodeUnreliable(Bytes({1, 0, 0, 0, 0, 5, 0, 'a'})));
}

}  // namespace
}  // namespace engine::realtime
