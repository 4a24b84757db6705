/*
 * Keeps rooms in memory and carries out each client request at once on the calling thread, under
 * one mutex shared by all rooms. A joiner gets the room's stored entries, then hears of accepted
 * writes and erasures through its listener; channel messages go to the other members and are not
 * stored. Listeners run with that non-recursive mutex held, so they must not call back into a
 * connection or the server. Connections are registered as raw pointers, which the destructor
 * removes through Close.
 */
#include "engine/realtime/InProcessRoomServer.h"

#include <map>
#include <mutex>
#include <set>

namespace engine::realtime {

class InProcessConnection;

class InProcessRoomServer::Impl {
public:
    struct Room {
        int nextClientID = 0;
        // By owner and model key.
        std::map<std::pair<int, std::string>, StoredEntry> entries;
        // One counter for the whole room, raised by each accepted write and each erasure: storing
        // a, then b gives 1 and 2, and the next write of a must expect 1 and becomes 3.
        std::uint64_t revision = 0;
        std::set<InProcessConnection*> members;
    };

    std::mutex mutex;
    std::map<std::string, Room> rooms;
    std::set<InProcessConnection*> connections;
    bool stopped = false;
};

// One client's connection. Every listener call is made under the server's lock, which keeps
// the order of reports the same for every member; listeners only queue.
class InProcessConnection final : public RoomConnection {
public:
    InProcessConnection(std::shared_ptr<InProcessRoomServer::Impl> server, int credentialID)
        : server(std::move(server)), credentialID(credentialID) {
        // The parameter hides the member of the same name and has been moved from, so the body has
        // to go through this->server.
        std::lock_guard lock(this->server->mutex);
        this->server->connections.insert(this);
    }
    ~InProcessConnection() override { Close(); }

    void Join(const std::string& name,
              std::shared_ptr<RoomConnectionListener> joinListener) override {
        std::lock_guard lock(server->mutex);
        listener = std::move(joinListener);
        if (server->stopped || closed) {
            listener->JoinFailed("the room server is not running", JoinRetry::Later);
            listener.reset();
            return;
        }
        roomName = name;
        InProcessRoomServer::Impl::Room& room = server->rooms[roomName];
        // An id from the credential leaves the counter alone: two joins without one get 0 and 1,
        // even if a join naming 7 comes between them.
        clientID = credentialID >= 0 ? credentialID : room.nextClientID++;
        // Copying the entries and becoming a member under one lock leaves no gap: a change is
        // either in the snapshot or reported later by StoredChanged.
        std::vector<StoredEntry> snapshot;
        for (const auto& [key, entry] : room.entries) snapshot.push_back(entry);
        room.members.insert(this);
        joined = true;
        listener->Joined(clientID, std::move(snapshot));
    }

    void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
               std::uint64_t expectedRevision) override {
        std::lock_guard lock(server->mutex);
        if (!Live()) return;
        InProcessRoomServer::Impl::Room& room = server->rooms[roomName];
        auto found = room.entries.find({owner, key});
        // A key that is not stored counts as revision 0, so expecting 0 means create, also after
        // an erasure.
        std::uint64_t current = found == room.entries.end() ? 0 : found->second.revision;
        // As the room server does: a client stores only its own models and the shared ones.
        if (current != expectedRevision || (owner != -1 && owner != clientID)) {
            listener->WriteFinished(key, false, 0);
            return;
        }
        StoredEntry entry{key, owner, ++room.revision, std::move(value), false};
        room.entries[{owner, key}] = entry;
        listener->WriteFinished(key, true, entry.revision);
        // The writer is a member too and hears its own change here, after WriteFinished.
        for (InProcessConnection* member : room.members) {
            if (member->Live()) member->listener->StoredChanged(entry);
        }
    }

    void Erase(int owner, const std::string& key) override {
        std::lock_guard lock(server->mutex);
        if (!Live() || (owner != -1 && owner != clientID)) return;
        InProcessRoomServer::Impl::Room& room = server->rooms[roomName];
        if (room.entries.erase({owner, key}) == 0) return;
        // The entry is gone from the map, yet the erasure takes a revision of its own, so its
        // report is numbered after the write it removes.
        StoredEntry entry{key, owner, ++room.revision, {}, true};
        for (InProcessConnection* member : room.members) {
            if (member->Live()) member->listener->StoredChanged(entry);
        }
    }

    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) override {
        std::lock_guard lock(server->mutex);
        if (!Live()) return;
        for (InProcessConnection* member : server->rooms[roomName].members) {
            if (member != this && member->Live()) {
                member->listener->Received(channel, clientID, message);
            }
        }
    }

    void Close() override {
        std::lock_guard lock(server->mutex);
        if (joined) server->rooms[roomName].members.erase(this);
        server->connections.erase(this);
        closed = true;
        listener.reset();
    }

    // Under the server's lock.
    bool Live() const { return joined && !closed && !severed && listener; }
    void EndFromServer() {
        if (Live()) listener->Closed("the room server stopped");
        // Nothing clears this flag, so after Restart a client needs a new connection. The sets
        // stay untouched because Stop is iterating over one of them.
        closed = true;
    }

    std::shared_ptr<InProcessRoomServer::Impl> server;
    std::shared_ptr<RoomConnectionListener> listener;
    std::string roomName;
    // The id the credential names, -1 for none.
    int credentialID = -1;
    int clientID = -1;
    bool joined = false;
    bool closed = false;
    bool severed = false;
};

InProcessRoomServer::InProcessRoomServer() : impl(std::make_unique<Impl>()) {}
InProcessRoomServer::~InProcessRoomServer() = default;

std::shared_ptr<InProcessRoomServer> InProcessRoomServer::Create() {
    return std::shared_ptr<InProcessRoomServer>(new InProcessRoomServer());
}

// The aliasing pointer leads to the state but shares ownership of the whole server, which
// therefore lives until its last connection is gone.
std::unique_ptr<RoomConnection> InProcessRoomServer::Connect(const RoomSettings& settings) {
    // Connections share the server state, not the server object, so they may outlive it.
    std::shared_ptr<Impl> shared(shared_from_this(), impl.get());
    return std::make_unique<InProcessConnection>(std::move(shared), settings.credential.clientID);
}

void InProcessRoomServer::Stop() {
    std::lock_guard lock(impl->mutex);
    impl->stopped = true;
    for (InProcessConnection* connection : impl->connections) connection->EndFromServer();
}

void InProcessRoomServer::Restart() {
    std::lock_guard lock(impl->mutex);
    impl->stopped = false;
}

void InProcessRoomServer::Sever(const std::string& roomName, int clientID) {
    std::lock_guard lock(impl->mutex);
    auto room = impl->rooms.find(roomName);
    if (room == impl->rooms.end()) return;
    for (InProcessConnection* member : room->second.members) {
        // The member stays in the set until its Close; Live() is what silences it from here on.
        if (member->clientID == clientID) member->severed = true;
    }
}

}  // namespace engine::realtime
