#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace engine::net {

// The "http" settings of the app (docs/settings.md).
struct HttpSettings {
    // What a CA bundle may hold; the system's own is a few hundred KB.
    static constexpr std::uint64_t MAX_CA_FILE_BYTES = 4u << 20;

    // A PEM bundle trusted in addition to the system's; empty for the system bundle alone. Only a
    // regular file of at most MAX_CA_FILE_BYTES is read.
    std::string caFile;
    // A request host equal to a key, or ending in "." + a key, connects to 127.0.0.1 on the given
    // port instead of resolving; the certificate is still checked against the real host name.
    std::map<std::string, int> loopbackHosts;
    // The host table is the only resolver: a host that is neither in it nor an IP literal (nor
    // "localhost") fails at once as a connection error ("Cannot resolve destination host"), and
    // the system's resolver is never asked. For a headset set up for a local platform, so that a
    // mistyped domain never leaves the machine.
    bool loopbackHostsOnly = false;
    // Development only: lets plain http reach a loopback address (localhost, 127.0.0.0/8, ::1).
    bool allowPlainHttpToLoopback = false;
    // A connection (TCP and TLS handshake) not set up within this time ends the request as a
    // connection error ("Request timeout").
    int connectTimeoutSeconds = 15;
    // A request that moves no bytes, either way, for this long ends as a connection error
    // ("Request timeout"). Slow transfers that keep moving are never cut, however long they take.
    int stallTimeoutSeconds = 30;
    // The most body bytes an answer held in memory may bring, unless its request asks for less
    // (HttpRequest::maxAnswerBytes).
    std::uint64_t maxMemoryAnswerBytes = std::uint64_t(512) * 1024 * 1024;
};

}  // namespace engine::net
