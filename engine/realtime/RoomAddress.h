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
    // Each client publishes on the subject of its own id, which the room server lets no one
    // else use; the patterns hear every client of the room.
    std::string PresenceSubject(int clientID) const;
    std::string UnreliableSubject(int clientID) const;
    std::string PresencePattern() const;
    std::string UnreliablePattern() const;
    // The client id a presence or unreliable subject names; none for any other subject.
    std::optional<int> SenderOf(std::string_view subject) const;
    // The key-value bucket that holds every room of this prefix.
    std::string Bucket() const;
    // The key of a model's state: under its owner's id, which only that client may write, or
    // among the shared models (owner -1), which every client may.
    std::string ModelKey(int owner, std::string_view modelKey) const;
    // The pattern that watches every key of the room: models and the platform's counter.
    std::string RoomKeyPattern() const;
    // The inbox prefix of `clientID`, the only one the room server lets it subscribe.
    std::string InboxPrefix(int clientID) const;

    // A model's key in the room with the client that owns it (-1 for a shared model).
    struct StoredModel {
        int owner = -1;
        std::string key;
    };
    // The model a key-value key names; none when it is not one of this room's models.
    std::optional<StoredModel> ModelOf(std::string_view storeKey) const;

private:
    std::string prefix;
    std::string roomToken;
};

}  // namespace engine::realtime
