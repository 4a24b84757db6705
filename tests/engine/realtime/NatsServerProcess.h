#pragma once

#include "tools/room-service/NonceSignature.h"
#include "tools/room-service/RoomAccounts.h"
#include "tools/room-service/RoomService.h"

#include "engine/realtime/RoomSettings.h"

#include <nats/nats.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::realtime::testing {

// A nats-server with JetStream for one test: loopback only, a port the server takes itself and
// names in its ports file (as scripts/nats-server starts it), a temporary store, and the trust
// scripts/nats-server gives it: an operator and one account per
// environment (each with its own subjects and JetStream, closed to the others) whose users the
// platform's room service issues. Stopped and removed when it goes.
class NatsServerProcess {
public:
    // How much the server writes to its log: its notices, or its debug lines too.
    enum class Logging { Notices, Debug };

    explicit NatsServerProcess(std::vector<std::string> environments = {"acme.test"},
                               Logging logging = Logging::Notices);
    ~NatsServerProcess();
    NatsServerProcess(const NatsServerProcess&) = delete;
    NatsServerProcess& operator=(const NatsServerProcess&) = delete;

    // Starts the server and waits (ten seconds at most) until it takes connections. Started
    // again after a stop, it takes the same port, store and accounts.
    bool Start();
    // Stops it as an operator would (SIGTERM) and waits for it to end.
    void Stop();
    // Ends it at once (SIGKILL), as a crash would.
    void Kill();

    std::string Url() const { return "nats://127.0.0.1:" + std::to_string(port); }
    // A new member of the room named `domain` in that environment's account, as the platform
    // issues one to a signed-in headset: the next client id and the right to speak as it only.
    // An empty credential (and a line on standard error) when the server refuses.
    RoomCredential Issue(const std::string& domain = "acme.test") const;
    // The platform's own user of `domain`'s account, which may do anything there.
    RoomCredential OperatorOf(const std::string& domain = "acme.test") const;
    // Settings for a room client of `domain` with a newly issued credential.
    RoomSettings SettingsFor(const std::string& domain = "acme.test") const;
    // A file for the local platform (its --room-credentials): the address, the prefix and every
    // environment's account and signing key. Written by Start.
    std::filesystem::path CredentialsFile() const { return folder / "room-credentials.json"; }
    // What the server has written to its log so far.
    std::string Log() const;

private:
    void End(int signal);
    void WriteCredentialsFile() const;
    // The platform's room service of this server; none before the first start.
    std::optional<roomservice::RoomService> Service() const;

    std::filesystem::path folder;
    std::optional<roomservice::RoomAccounts> accounts;
    std::optional<roomservice::RoomService> service;
    Logging logging;
    int port = 0;
    pid_t pid = -1;
};

// The platform's room service as the credentials file `file` sets it up; none before the file
// is written.
std::optional<roomservice::RoomService> LoadRoomService(const std::filesystem::path& file);

// A new member of `domain`'s room from `service`, as the platform issues one to a signed-in
// headset; none, and a line on standard error saying why (`noService` when there is no service),
// when it refuses.
std::optional<roomservice::MemberCredential> IssueMember(
    const std::optional<roomservice::RoomService>& service, const std::string& domain,
    std::string noService);

// Writes `text` to `file`, which only its owner may read: the servers' keys and the platform's.
void WriteOwnerOnlyFile(const std::filesystem::path& file, const std::string& text);

// The nats-server program: ORVEL_NATS_SERVER, else Debian's.
std::string NatsServerProgram();

// Starts nats-server on `config`, its output in `folder`/server.log and its ports file in
// `folder`: its process id, or -1.
pid_t SpawnNatsServer(const std::filesystem::path& config, const std::filesystem::path& folder);

// The port of `kind` ("nats", "monitoring") in the ports file that the server `pid` writes in
// `folder` once it takes connections; none until then.
std::optional<int> PortInPortsFile(const std::filesystem::path& folder, pid_t pid,
                                   const char* kind);

// Sends `signal` to the server `pid` and waits for it to end, killing it after `grace`; `pid` is
// -1 after.
void EndNatsServer(pid_t& pid, int signal, std::chrono::seconds grace);

// Makes a bare libnats connection present `credential`, which must outlive it; connect it with
// roomservice::ConnectSigned.
natsStatus UseCredential(natsOptions* options, const RoomCredential& credential);

// Whether `text` holds a secret of the room's keys (a seed), which no log may.
bool HoldsAKeySeed(std::string_view text);

// Random bytes as hex, from the system's generator.
std::string RandomHex(std::size_t bytes);

}  // namespace engine::realtime::testing
