#pragma once

#include "engine/realtime/RoomConnection.h"
#include "engine/realtime/RoomSettings.h"

#include <memory>

namespace engine::realtime {

// The room backend on a NATS server with JetStream (docs/realtime.md): the room's stored state
// is a key-value bucket (the platform's, made with its bounds) watched from a thread of its own;
// presence and unreliable updates travel on core subjects of the client's own id. The client id
// and the right to speak as it come with the platform's credential, which the server checks.
// Server requests run on a worker thread; the connection never reconnects (the room client
// rejoins through a new one). It refuses to connect without a credential.
class NatsRoomConnection final : public RoomConnection {
public:
    explicit NatsRoomConnection(RoomSettings settings);
    ~NatsRoomConnection() override;

    void Join(const std::string& roomName,
              std::shared_ptr<RoomConnectionListener> listener) override;
    void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
               std::uint64_t expectedRevision) override;
    void Erase(int owner, const std::string& key) override;
    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) override;
    void Close() override;

    class Impl;

private:
    std::shared_ptr<Impl> impl;
};

std::unique_ptr<RoomConnection> MakeNatsRoomConnection(const RoomSettings& settings);

}  // namespace engine::realtime
