#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace engine::realtime::testing {

// A nats-server with JetStream for one test: loopback only, an ephemeral port, a temporary
// store and a password generated for it. Stopped and removed when it goes.
class NatsServerProcess {
public:
    NatsServerProcess();
    ~NatsServerProcess();
    NatsServerProcess(const NatsServerProcess&) = delete;
    NatsServerProcess& operator=(const NatsServerProcess&) = delete;

    // Starts the server and waits (ten seconds at most) until it takes connections.
    bool Start();
    // Stops it as an operator would (SIGTERM) and waits for it to end.
    void Stop();

    std::string Url() const { return "nats://127.0.0.1:" + std::to_string(port); }
    const std::string& User() const { return user; }
    const std::string& Password() const { return password; }

private:
    std::filesystem::path folder;
    std::string user = "orvel";
    std::string password;
    int port = 0;
    pid_t pid = -1;
};

// Random bytes as hex, from the system's generator.
std::string RandomHex(std::size_t bytes);

}  // namespace engine::realtime::testing
