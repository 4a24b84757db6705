#pragma once

#include <cstdint>

namespace roomservice {

// What one environment may hold on the room server. A member can fill its room only up to
// these, so a headset never holds more of a room than the bucket's bytes.
inline constexpr std::int64_t ACCOUNT_DISK_BYTES = 64 * 1024 * 1024;
inline constexpr std::int64_t ACCOUNT_MEMORY_BYTES = 16 * 1024 * 1024;
inline constexpr std::int64_t ACCOUNT_STREAMS = 4;
// One watch per headset of a full room, renewed now and then, and the platform's own.
inline constexpr std::int64_t ACCOUNT_CONSUMERS = 512;

// The room's bucket: one stored value per model, each at most this long.
inline constexpr std::int32_t ROOM_VALUE_BYTES = 64 * 1024;
inline constexpr std::int64_t ROOM_KEYS = 4096;
inline constexpr std::int64_t ROOM_BYTES = 16 * 1024 * 1024;

// What one member's connection may do.
inline constexpr std::int64_t MEMBER_SUBSCRIPTIONS = 32;
inline constexpr std::int64_t MEMBER_PAYLOAD_BYTES = ROOM_VALUE_BYTES + 4096;
// A member's credential is good for this long after it is issued.
inline constexpr std::int64_t MEMBER_CREDENTIAL_SECONDS = 24 * 60 * 60;

}  // namespace roomservice
