#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine::realtime::testing {

// A nats-server with JetStream for one test: loopback only, a port the server takes itself and
// names in its ports file (as scripts/nats-server starts it), a temporary store and passwords
// generated for it. Stopped and removed when it goes. Without environments it has one user; with
// them, one account per environment (as scripts/nats-server makes them), each with its own user,
// subjects and JetStream, closed to the others.
class NatsServerProcess {
public:
    struct Credential {
        std::string user;
        std::string password;
    };

    explicit NatsServerProcess(std::vector<std::string> environments = {});
    ~NatsServerProcess();
    NatsServerProcess(const NatsServerProcess&) = delete;
    NatsServerProcess& operator=(const NatsServerProcess&) = delete;

    // Starts the server and waits (ten seconds at most) until it takes connections. Started
    // again after a stop, it takes the same port and store.
    bool Start();
    // Stops it as an operator would (SIGTERM) and waits for it to end.
    void Stop();
    // Ends it at once (SIGKILL), as a crash would.
    void Kill();

    std::string Url() const { return "nats://127.0.0.1:" + std::to_string(port); }
    // The one user of a server without environments.
    const std::string& User() const { return user; }
    const std::string& Password() const { return password; }
    // The credential of an environment's account.
    Credential CredentialOf(const std::string& domain) const;
    // A file for the local platform (its --room-credentials): the address and every
    // environment's credential. Written by Start.
    std::filesystem::path CredentialsFile() const { return folder / "room-credentials.json"; }

private:
    void End(int signal);
    void WriteCredentialsFile() const;

    std::filesystem::path folder;
    std::string user = "orvel";
    std::string password;
    std::map<std::string, Credential> accounts;  // by environment domain
    int port = 0;
    pid_t pid = -1;
};

// Random bytes as hex, from the system's generator.
std::string RandomHex(std::size_t bytes);

}  // namespace engine::realtime::testing
