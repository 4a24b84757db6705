#pragma once

#include "engine/realtime/RoomConnection.h"
#include "engine/realtime/RoomSettings.h"

#include <memory>

namespace engine::realtime {

// A room server inside the process, for unit tests and for running without a network: the same
// contract as the NATS backend (stored state with compare-and-set, client ids counted per room,
// each client storing only its own models and the shared ones, core channels that do not echo
// to the sender and name the true sender). Thread-safe; reports are made at once, on the
// calling thread.
class InProcessRoomServer : public std::enable_shared_from_this<InProcessRoomServer> {
public:
    static std::shared_ptr<InProcessRoomServer> Create();
    ~InProcessRoomServer();

    // A new connection to this server, as a room client's connection factory makes one. A
    // credential that names a client id joins as that client, as on the NATS backend (so a
    // rejoin keeps its id); without one the room counts the next id.
    std::unique_ptr<RoomConnection> Connect(const RoomSettings& settings);
    // Every connection ends (Closed) and later joins fail, as when a server stops.
    void Stop();
    // Takes joins again after Stop, with the rooms' stored state and counters as they were.
    void Restart();
    // The connection of `clientID` in `roomName` goes silent both ways and hears nothing of
    // it, as when a headset's process is killed.
    void Sever(const std::string& roomName, int clientID);

    class Impl;

private:
    InProcessRoomServer();
    std::unique_ptr<Impl> impl;
};

}  // namespace engine::realtime
