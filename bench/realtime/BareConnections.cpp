/*
 * Opens two NATS connections with one credential, one to publish on a subject and one subscribed
 * to it, so each message passes through the server before the callback gets it with its closure.
 */
#include "bench/realtime/BareConnections.h"

#include <utility>

namespace bench::realtime {

using engine::realtime::testing::NatsServerProcess;

BareConnections::BareConnections(const NatsServerProcess& server, std::string subject,
                                 OnMessage onMessage, void* closure)
    : credential(server.OperatorOf()),
      subject(std::move(subject)),
      onMessage(onMessage),
      closure(closure) {
    if (!Connect(server, &publisher) || !Connect(server, &subscriber)) return;
    // Reads the member because the parameter of the same name was moved from and shadows it here.
    natsConnection_Subscribe(
        &subscription, subscriber, this->subject.c_str(),
        [](natsConnection*, natsSubscription*, natsMsg* message, void* self) {
            // Runs on a thread of the NATS library, and owns the message, so it must destroy it.
            const auto& connections = *static_cast<BareConnections*>(self);
            if (connections.onMessage) connections.onMessage(connections.closure);
            natsMsg_Destroy(message);
        },
        this);
    // Waits for the server's reply, so that a publish on the other connection can't overtake the
    // subscription and be lost.
    natsConnection_Flush(subscriber);
}

BareConnections::~BareConnections() {
    if (subscription) natsSubscription_Destroy(subscription);
    natsConnection_Destroy(publisher);
    natsConnection_Destroy(subscriber);
}

void BareConnections::Publish(const void* data, int size) {
    natsConnection_Publish(publisher, subject.c_str(), data, size);
}

bool BareConnections::Connect(const NatsServerProcess& server, natsConnection** connection) {
    natsOptions* options = nullptr;
    natsOptions_Create(&options);
    natsOptions_SetURL(options, server.Url().c_str());
    engine::realtime::testing::UseCredential(options, credential);
    // Writes each publish out at once instead of leaving it buffered for the library's flusher
    // thread, which would add delay.
    natsOptions_SetSendAsap(options, true);
    natsStatus status = roomservice::ConnectSigned(connection, options);
    natsOptions_Destroy(options);
    return status == NATS_OK;
}

}  // namespace bench::realtime
