#pragma once

#include <map>
#include <string>

namespace engine::net {

// The "http" settings of the app (docs/settings.md).
struct HttpSettings {
    // A PEM bundle trusted in addition to the system's; empty for the system bundle alone.
    std::string caFile;
    // A request host equal to a key, or ending in "." + a key, connects to 127.0.0.1 on the given
    // port instead of resolving; the certificate is still checked against the real host name.
    std::map<std::string, int> loopbackHosts;
    // Development only: lets plain http reach a loopback address (localhost, 127.0.0.0/8, ::1).
    bool allowPlainHttpToLoopback = false;
};

}  // namespace engine::net
