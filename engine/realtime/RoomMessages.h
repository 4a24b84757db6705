#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::realtime {

// The envelopes around model updates and presence (docs/realtime.md). Each starts with a
// version byte; a decoder answers nothing for anything it cannot read whole.
inline constexpr std::uint8_t ROOM_WIRE_VERSION = 1;

enum class PresenceKind : std::uint8_t { Hello = 1, Beat = 2, Leave = 3 };

struct PresenceMessage {
    PresenceKind kind = PresenceKind::Beat;
    int clientID = -1;
};

// A model's reliable state as the room stores it, with the client that wrote it.
struct StoredRecord {
    int writerID = -1;
    std::vector<std::uint8_t> update;
};

// An unreliable update of one model.
struct UnreliableMessage {
    int senderID = -1;
    std::string modelKey;
    std::vector<std::uint8_t> update;
};

std::vector<std::uint8_t> EncodePresence(const PresenceMessage& message);
std::optional<PresenceMessage> DecodePresence(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeStoredRecord(const StoredRecord& record);
std::optional<StoredRecord> DecodeStoredRecord(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeUnreliable(const UnreliableMessage& message);
// Appends what comes before the update in an unreliable message: the version, the sender and
// the model key.
void AppendUnreliableHeader(std::vector<std::uint8_t>& bytes, int senderID,
                            std::string_view modelKey);
std::optional<UnreliableMessage> DecodeUnreliable(std::span<const std::uint8_t> bytes);

}  // namespace engine::realtime
