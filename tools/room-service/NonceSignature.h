#pragma once

#include <nats/nats.h>

#include <string>

namespace roomservice {

// The client library leaves a nonce signature whose first byte is zero out of its connect
// message, and the room server then refuses the connect as unsigned: about one connect in 256,
// whatever the key. A signature callback refuses such a signature with this status instead, so
// that nothing is sent and the caller connects again: the server draws a new nonce for every
// connection.
constexpr natsStatus UNSENDABLE_NONCE_SIGNATURE = NATS_MISMATCH;

// Signs the server's `nonce` with `seed` for a connect, as a signature callback returns it;
// UNSENDABLE_NONCE_SIGNATURE (and no signature) when the library could not send it.
natsStatus SignNonceForConnect(const std::string& seed, const char* nonce,
                               unsigned char** signature, int* length);

// Connects with `options`, whose signature callback signs by SignNonceForConnect, again while
// a nonce's signature could not be sent (a few times at most: each time is one in 256).
natsStatus ConnectSigned(natsConnection** connection, natsOptions* options);

}  // namespace roomservice
