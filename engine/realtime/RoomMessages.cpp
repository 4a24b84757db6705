/*
 * Turns the room's three kinds of message into bytes and back. The encoders write a version byte,
 * a client id and then the fields particular to the message, with integers in little-endian order.
 * The decoders read the same fields in the same order through a ByteReader and give nullopt at the
 * first one that fails. A model update is carried as opaque bytes at the end, so its contents are
 * not checked here.
 */
#include "engine/realtime/RoomMessages.h"

#include "engine/realtime/ByteReader.h"

namespace engine::realtime {
namespace {

constexpr std::size_t MAXIMUM_MODEL_KEY_BYTES = 1024;

bool ReadHeader(detail::ByteReader& reader) {
    std::uint8_t version = 0;
    return reader.ReadU8(version) && version == ROOM_WIRE_VERSION;
}

// Ids travel as two's complement, so FF FF FF FF reads back as -1, the id for no particular
// client; -2 and below are refused.
bool ReadClientID(detail::ByteReader& reader, int& clientID) {
    std::uint32_t raw = 0;
    if (!reader.ReadU32(raw)) return false;
    clientID = static_cast<std::int32_t>(raw);
    return clientID >= -1;
}

}  // namespace

std::vector<std::uint8_t> EncodePresence(const PresenceMessage& message) {
    // A Beat from client 7 becomes 01 02 07 00 00 00.
    std::vector<std::uint8_t> bytes{ROOM_WIRE_VERSION, static_cast<std::uint8_t>(message.kind)};
    detail::AppendLittleEndian(bytes, static_cast<std::uint32_t>(message.clientID));
    return bytes;
}

std::optional<PresenceMessage> DecodePresence(std::span<const std::uint8_t> bytes) {
    detail::ByteReader reader(bytes);
    std::uint8_t kind = 0;
    PresenceMessage message;
    // The || chain reads the fields in wire order. Presence has a fixed length, so trailing bytes
    // refuse it, and unlike the other messages it must name a client.
    if (!ReadHeader(reader) || !reader.ReadU8(kind) || !ReadClientID(reader, message.clientID) ||
        !reader.AtEnd() || message.clientID < 0) {
        return std::nullopt;
    }
    // Checked before the cast, so the result is always a named PresenceKind.
    if (kind < 1 || kind > 3) return std::nullopt;
    message.kind = static_cast<PresenceKind>(kind);
    return message;
}

std::vector<std::uint8_t> EncodeStoredRecord(const StoredRecord& record) {
    std::vector<std::uint8_t> bytes{ROOM_WIRE_VERSION};
    detail::AppendLittleEndian(bytes, static_cast<std::uint32_t>(record.writerID));
    bytes.insert(bytes.end(), record.update.begin(), record.update.end());
    return bytes;
}

std::optional<StoredRecord> DecodeStoredRecord(std::span<const std::uint8_t> bytes) {
    detail::ByteReader reader(bytes);
    StoredRecord record;
    if (!ReadHeader(reader) || !ReadClientID(reader, record.writerID)) return std::nullopt;
    // No length is stored: whatever follows the id is the update, possibly empty.
    auto rest = reader.Rest();
    record.update.assign(rest.begin(), rest.end());
    return record;
}

void AppendUnreliableHeader(std::vector<std::uint8_t>& bytes, int senderID,
                            std::string_view modelKey) {
    bytes.push_back(ROOM_WIRE_VERSION);
    detail::AppendLittleEndian(bytes, static_cast<std::uint32_t>(senderID));
    // The key needs a length because the update follows it directly: "door" is written as 04 00
    // and its four bytes.
    detail::AppendLittleEndian(bytes, static_cast<std::uint16_t>(modelKey.size()));
    bytes.insert(bytes.end(), modelKey.begin(), modelKey.end());
}

std::vector<std::uint8_t> EncodeUnreliable(const UnreliableMessage& message) {
    std::vector<std::uint8_t> bytes;
    AppendUnreliableHeader(bytes, message.senderID, message.modelKey);
    bytes.insert(bytes.end(), message.update.begin(), message.update.end());
    return bytes;
}

std::optional<UnreliableMessage> DecodeUnreliable(std::span<const std::uint8_t> bytes) {
    detail::ByteReader reader(bytes);
    UnreliableMessage message;
    std::uint16_t keyLength = 0;
    if (!ReadHeader(reader) || !ReadClientID(reader, message.senderID) ||
        !reader.ReadU16(keyLength) || keyLength > MAXIMUM_MODEL_KEY_BYTES ||
        !reader.ReadBytes(keyLength, message.modelKey)) {
        return std::nullopt;
    }
    auto rest = reader.Rest();
    message.update.assign(rest.begin(), rest.end());
    return message;
}

}  // namespace engine::realtime
