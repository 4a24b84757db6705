#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::realtime {

// Lower-case hex of every byte, so that no character of a name (".", "*", ">", spaces) can
// change a subject or a key.
std::string HexEncode(std::string_view text);

// Where one room lives on the server: its subjects and key-value keys, derived from the
// configured prefix and the hex-encoded room name (docs/realtime.md).
class RoomAddress {
public:
    RoomAddress(std::string subjectPrefix, std::string_view roomName);

    // Whether a prefix is dot-separated tokens of letters, digits, "-" and "_".
    static bool IsValidPrefix(std::string_view prefix);

    // "r" + hex: one subject token and one key token for the room (never empty).
    const std::string& RoomToken() const { return roomToken; }
    std::string PresenceSubject() const;
    std::string UnreliableSubject() const;
    // The key-value bucket that holds every room of this prefix.
    std::string Bucket() const;
    // The key of a model's state.
    std::string ModelKey(std::string_view modelKey) const;
    // The pattern that watches every key of the room: models, claims and the counter.
    std::string RoomKeyPattern() const;
    // The key of the counter that hands out client ids.
    std::string ClientCounterKey() const;
    // The create-only key that makes `clientID` this room's for good.
    std::string ClientClaimKey(int clientID) const;
    // The client id a claim key names; none for any other key.
    std::optional<int> ClaimedClientID(std::string_view storeKey) const;
    // The model key a key-value key names, or empty when it is not one of this room's.
    std::string ModelKeyOf(std::string_view storeKey) const;

private:
    std::string prefix;
    std::string roomToken;
};

}  // namespace engine::realtime
