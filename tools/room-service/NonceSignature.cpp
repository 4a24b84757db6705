/*
 * Signs a connect's nonce, gives an unsendable signature a status of its own, and repeats the
 * connect while that status comes back.
 */
#include "tools/room-service/NonceSignature.h"

#include <cstdlib>

namespace roomservice {
namespace {

// Sixteen unsendable signatures in a row happen once in 2^128 connects.
constexpr int CONNECT_ATTEMPTS = 16;

}  // namespace

natsStatus SignNonceForConnect(const std::string& seed, const char* nonce,
                               unsigned char** signature, int* length) {
    natsStatus status = nats_Sign(seed.c_str(), nonce, signature, length);
    if (status == NATS_OK && *length > 0 && (*signature)[0] == 0) {
        // The buffer is freed and both outputs cleared, so the caller has nothing left to send or
        // free.
        std::free(*signature);
        *signature = nullptr;
        *length = 0;
        return UNSENDABLE_NONCE_SIGNATURE;
    }
    return status;
}

natsStatus ConnectSigned(natsConnection** connection, natsOptions* options) {
    natsStatus status = natsConnection_Connect(connection, options);
    // Counting starts at 1 because the connect above was the first; another status ends the loop
    // at once.
    for (int attempt = 1; status == UNSENDABLE_NONCE_SIGNATURE && attempt < CONNECT_ATTEMPTS;
         ++attempt) {
        status = natsConnection_Connect(connection, options);
    }
    return status;
}

}  // namespace roomservice
