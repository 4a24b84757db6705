#pragma once

#include <map>
#include <string>

namespace engine::platform {

// The "http" section of the deployment settings.
struct HttpSettings {
    // An extra CA bundle trusted besides the system's; empty for none. Absolute.
    std::string caFile;
    // Lower-case host name to a loopback port: a host equal to a key or ending in "." + a key
    // connects to 127.0.0.1 on that port.
    std::map<std::string, int> loopbackHosts;
    // Development only; plain http is otherwise refused.
    bool allowPlainHttpToLoopback = false;
};

}  // namespace engine::platform
