/*
 * Builds and parses the names a room uses on the server. Room and model names go through
 * HexEncode, so dots in a result come from the prefix or from the fixed layout, and parsing can
 * split on them. SenderOf undoes the two client subjects and ModelOf undoes ModelKey, so a change
 * to a builder's layout needs the same change in its parser.
 */
#include "engine/realtime/RoomAddress.h"

#include "engine/realtime/ClientIdText.h"

namespace engine::realtime {
namespace {

// Accepts lower-case digits only, matching what HexEncode writes: 'c' gives 12, 'C' gives -1.
int HexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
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
    // Taken as unsigned so that a byte above 0x7f can't become a negative index. "a.b" encodes to
    // "612e62".
    for (unsigned char byte : text) {
        encoded.push_back(DIGITS[byte >> 4]);
        encoded.push_back(DIGITS[byte & 0x0f]);
    }
    return encoded;
}

RoomAddress::RoomAddress(std::string subjectPrefix, std::string_view roomName)
    : prefix(std::move(subjectPrefix)), roomToken("r" + HexEncode(roomName)) {}

// tokenStart is true while the current token is still empty. That rejects ".a" and "a..b" at the
// dot, and "a." at the final return.
bool RoomAddress::IsValidPrefix(std::string_view text) {
    if (text.empty()) return false;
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

// Prefix "app", room "a" and client 7 give "app.room.r61.presence.7".
std::string RoomAddress::PresenceSubject(int clientID) const {
    return prefix + ".room." + roomToken + ".presence." + std::to_string(clientID);
}

std::string RoomAddress::UnreliableSubject(int clientID) const {
    return prefix + ".room." + roomToken + ".unreliable." + std::to_string(clientID);
}

std::string RoomAddress::PresencePattern() const {
    return prefix + ".room." + roomToken + ".presence.*";
}

std::string RoomAddress::UnreliablePattern() const {
    return prefix + ".room." + roomToken + ".unreliable.*";
}

std::optional<int> RoomAddress::SenderOf(std::string_view subject) const {
    // The closing dot keeps rooms apart: without it, room "a" (r61) would also match subjects of
    // room "ab" (r6162).
    const std::string room = prefix + ".room." + roomToken + ".";
    if (subject.substr(0, room.size()) != room) return std::nullopt;
    subject.remove_prefix(room.size());
    for (std::string_view channel : {"presence.", "unreliable."}) {
        if (subject.substr(0, channel.size()) == channel) {
            return ClientIdText::Parse(subject.substr(channel.size()));
        }
    }
    return std::nullopt;
}

// Dots become underscores: "my.app" gives "my_app_rooms".
std::string RoomAddress::Bucket() const {
    std::string bucket = prefix;
    for (char& character : bucket) {
        if (character == '.') character = '_';
    }
    return bucket + "_rooms";
}

// In room "a", model "ab" is stored as "r61.o.7.6162" for client 7 and as "r61.s.6162" when
// shared. Any negative owner counts as shared.
std::string RoomAddress::ModelKey(int owner, std::string_view modelKey) const {
    if (owner < 0) return roomToken + ".s." + HexEncode(modelKey);
    return roomToken + ".o." + std::to_string(owner) + "." + HexEncode(modelKey);
}

std::string RoomAddress::RoomKeyPattern() const {
    return roomToken + ".>";
}

std::string RoomAddress::InboxPrefix(int clientID) const {
    return "_INBOX." + roomToken + "." + std::to_string(clientID);
}

std::optional<RoomAddress::StoredModel> RoomAddress::ModelOf(std::string_view storeKey) const {
    const std::string room = roomToken + ".";
    if (storeKey.substr(0, room.size()) != room) return std::nullopt;
    storeKey.remove_prefix(room.size());
    // The owner starts at -1, which the shared branch leaves in place.
    StoredModel model;
    if (storeKey.substr(0, 2) == "s.") {
        storeKey.remove_prefix(2);
    } else if (storeKey.substr(0, 2) == "o.") {
        storeKey.remove_prefix(2);
        const std::size_t dot = storeKey.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        std::optional<int> owner = ClientIdText::Parse(storeKey.substr(0, dot));
        if (!owner) return std::nullopt;
        model.owner = *owner;
        storeKey.remove_prefix(dot + 1);
    } else {
        return std::nullopt;
    }
    // An even length keeps index + 1 in range below. A key with no name part is refused too.
    if (storeKey.empty() || storeKey.size() % 2 != 0) return std::nullopt;
    for (std::size_t index = 0; index < storeKey.size(); index += 2) {
        int high = HexDigit(storeKey[index]);
        int low = HexDigit(storeKey[index + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "61" becomes 6 * 16 + 1 = 97, the letter 'a'.
        model.key.push_back(static_cast<char>(high * 16 + low));
    }
    return model;
}

}  // namespace engine::realtime
