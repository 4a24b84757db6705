/*
 * Turns a subject prefix and a room name into the NATS subjects, bucket name and store keys of one
 * room, and reads client ids and model keys back out of store keys. Free text is hex-encoded, so a
 * dot or space in a name cannot split or break a key. The encoding and decoding halves must change
 * together.
 */
#include "engine/realtime/RoomAddress.h"

#include "engine/realtime/ClientCounter.h"

namespace engine::realtime {
namespace {

int HexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    // Upper-case digits are refused, as HexEncode writes lower case only.
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

bool IsTokenCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '_';
}

}  // namespace

std::string HexEncode(std::string_view text) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(text.size() * 2);
    // The byte must be unsigned: a negative char would shift to a negative index into DIGITS. "Hi"
    // becomes "4869".
    for (unsigned char byte : text) {
        encoded.push_back(DIGITS[byte >> 4]);
        encoded.push_back(DIGITS[byte & 0x0f]);
    }
    return encoded;
}

// The leading "r" keeps the token from being empty when the room name is.
RoomAddress::RoomAddress(std::string subjectPrefix, std::string_view roomName)
    : prefix(std::move(subjectPrefix)), roomToken("r" + HexEncode(roomName)) {}

bool RoomAddress::IsValidPrefix(std::string_view text) {
    if (text.empty()) return false;
    // True while the current token has no character yet, which is how empty tokens are caught:
    // "a.b" passes, while ".a", "a..b" and "a." do not.
    bool tokenStart = true;
    for (char character : text) {
        if (character == '.') {
            if (tokenStart) return false;
            tokenStart = true;
            continue;
        }
        if (!IsTokenCharacter(character)) return false;
        tokenStart = false;
    }
    return !tokenStart;
}

std::string RoomAddress::PresenceSubject() const {
    return prefix + ".room." + roomToken + ".presence";
}

std::string RoomAddress::UnreliableSubject() const {
    return prefix + ".room." + roomToken + ".unreliable";
}

std::string RoomAddress::Bucket() const {
    std::string bucket = prefix;
    for (char& character : bucket) {
        // A bucket name cannot contain dots, so prefix "a.b" gives "a_b_rooms". The room is not
        // part of it; the room token in each key keeps rooms apart.
        if (character == '.') character = '_';
    }
    return bucket + "_rooms";
}

std::string RoomAddress::ModelKey(std::string_view modelKey) const {
    return roomToken + ".m." + HexEncode(modelKey);
}

std::string RoomAddress::RoomKeyPattern() const {
    // In NATS, ">" matches one or more further tokens, so this covers the room's model, claim and
    // counter keys together.
    return roomToken + ".>";
}

std::string RoomAddress::ClientCounterKey() const {
    return roomToken + ".clients";
}

std::string RoomAddress::ClientClaimKey(int clientID) const {
    return roomToken + ".c." + std::to_string(clientID);
}

std::optional<int> RoomAddress::ClaimedClientID(std::string_view storeKey) const {
    std::string start = roomToken + ".c.";
    if (storeKey.substr(0, start.size()) != start) return std::nullopt;
    return ClientCounter::Parse(storeKey.substr(start.size()));
}

std::string RoomAddress::ModelKeyOf(std::string_view storeKey) const {
    std::string start = roomToken + ".m.";
    // An empty result means the key is not a readable model key, as for the room's counter and
    // claim keys.
    if (storeKey.substr(0, start.size()) != start) return {};
    std::string_view hex = storeKey.substr(start.size());
    if (hex.size() % 2 != 0) return {};
    std::string decoded;
    for (std::size_t index = 0; index < hex.size(); index += 2) {
        int high = HexDigit(hex[index]);
        int low = HexDigit(hex[index + 1]);
        if (high < 0 || low < 0) return {};
        // Two digits make one byte: "4a" gives 4 * 16 + 10 = 74, the letter J.
        decoded.push_back(static_cast<char>(high * 16 + low));
    }
    return decoded;
}

}  // namespace engine::realtime
