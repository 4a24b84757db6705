#pragma once

#include "tests/engine/realtime/NatsServerProcess.h"

#include <nats/nats.h>

#include <string>

namespace bench::realtime {

// A plain publisher and a subscriber on two connections of the room's server, the baseline of a
// room's traffic: both send at once, without waiting for the flusher, as the room's connection
// does. They connect as the platform's own user of the room's account, which may use any subject.
class BareConnections {
public:
    // `onMessage`, if any, runs on the subscriber's thread for every message heard.
    using OnMessage = void (*)(void* closure);

    BareConnections(const engine::realtime::testing::NatsServerProcess& server, std::string subject,
                    OnMessage onMessage = nullptr, void* closure = nullptr);
    ~BareConnections();
    BareConnections(const BareConnections&) = delete;
    BareConnections& operator=(const BareConnections&) = delete;

    bool Ready() const { return subscription != nullptr; }
    void Publish(const void* data, int size);

private:
    bool Connect(const engine::realtime::testing::NatsServerProcess& server,
                 natsConnection** connection);

    engine::realtime::RoomCredential credential;
    std::string subject;
    OnMessage onMessage;
    void* closure;
    natsConnection* publisher = nullptr;
    natsConnection* subscriber = nullptr;
    natsSubscription* subscription = nullptr;
};

}  // namespace bench::realtime
