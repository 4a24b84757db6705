#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::realtime {

// The state the room holds under one model key, as the backend delivers it: `owner` is the
// client under whose id the room keeps it (only that client can have written it), -1 for a
// shared model that every client may write.
struct StoredEntry {
    std::string key;
    int owner = -1;
    std::uint64_t revision = 0;
    std::vector<std::uint8_t> value;
    bool erased = false;
};

// The two core channels of a room: presence heartbeats and unreliable model updates.
enum class RoomChannel { Presence, Unreliable };

// Whether a failed join is worth trying again: a server that is away may come back, a missing
// address or credential does not.
enum class JoinRetry { Later, Never };

// What a backend reports. Calls come from the backend's own threads (or at once, in process);
// the room client hands them to the main thread. Each call is made at most once at a time.
class RoomConnectionListener {
public:
    virtual ~RoomConnectionListener() = default;
    // The room was joined with this client id; `snapshot` is the room's stored state then.
    virtual void Joined(int clientID, std::vector<StoredEntry> snapshot) = 0;
    // The join failed; nothing more follows. `reason` is fit for the log.
    virtual void JoinFailed(std::string reason, JoinRetry retry) = 0;
    // A stored entry changed after the snapshot, in the room's order.
    virtual void StoredChanged(StoredEntry entry) = 0;
    // A write of `key` was accepted (with its new revision) or not.
    virtual void WriteFinished(std::string key, bool accepted, std::uint64_t revision) = 0;
    // A message from client `senderID`, as the room server vouches for it (the subject that only
    // that client may publish on), whatever the message itself claims.
    virtual void Received(RoomChannel channel, int senderID, std::vector<std::uint8_t> message) = 0;
    // The connection ended without Close (a lost or refused connection, a stopped server, a
    // room watch that failed).
    virtual void Closed(std::string reason) = 0;
};

// One client's connection to a room server: the backend behind the room client. Model keys are
// given as they are; the backend encodes them and the room name for its own addressing.
class RoomConnection {
public:
    virtual ~RoomConnection() = default;

    // Connects and joins `roomName`; ends in Joined or JoinFailed.
    virtual void Join(const std::string& roomName,
                      std::shared_ptr<RoomConnectionListener> listener) = 0;
    // Stores `value` under `key` of `owner` (-1: shared) when the key's revision is still
    // `expectedRevision` (0: the key must hold nothing); ends in WriteFinished. The room refuses
    // a write under another client's id.
    virtual void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
                       std::uint64_t expectedRevision) = 0;
    virtual void Erase(int owner, const std::string& key) = 0;
    // Sends `message` before returning (the caller may reuse its bytes at once).
    virtual void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) = 0;
    // Ends the connection; no listener call follows once it returns.
    virtual void Close() = 0;
};

}  // namespace engine::realtime
