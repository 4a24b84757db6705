#pragma once

#include "tools/room-service/RoomAccounts.h"
#include "tools/room-service/RoomService.h"

#include "engine/realtime/RoomSettings.h"

#include <nats/nats.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::realtime::testing {

// A cluster of nats-servers with JetStream for one test, as scripts/nats-server's
// nats_start_cluster starts it: loopback only, every node routed to every other, a store each
// and the same accounts (the trust of NatsServerProcess) on every node; a room's bucket is kept
// on min(nodes, 3) of them. Nodes are numbered from 0. Stopped and removed when it goes.
class NatsClusterProcess {
public:
    explicit NatsClusterProcess(std::vector<std::string> environments = {"acme.test"},
                                int nodes = 3);
    ~NatsClusterProcess();
    NatsClusterProcess(const NatsClusterProcess&) = delete;
    NatsClusterProcess& operator=(const NatsClusterProcess&) = delete;

    // Starts every node and waits (twenty seconds at most) until each takes connections.
    bool Start();
    // Starts node `index` again after a stop or a kill, on its ports and its store.
    bool StartNode(int index);
    // Stops node `index` as an operator would (SIGTERM) and waits for it to end.
    void StopNode(int index);
    // Ends node `index` at once (SIGKILL), as a crash would.
    void KillNode(int index);

    int Nodes() const { return static_cast<int>(nodes.size()); }
    // Node `index`'s process, -1 while it is down.
    pid_t Pid(int index) const { return nodes[std::size_t(index)].pid; }
    // The messages node `index` took in and sent out so far (its monitoring page), none when it
    // does not answer.
    std::optional<std::pair<long, long>> Messages(int index) const;
    std::string Url(int index) const;
    std::vector<std::string> Urls() const;
    // The node whose client address is `url`, -1 when none is.
    int NodeOf(const std::string& url) const;
    // The node that leads the cluster's JetStream metadata (where consumers, so watches, are
    // made), as the live nodes' logs last named it; -1 when none did yet.
    int MetadataLeader() const;
    // The node that leads the room bucket's stream in `domain`'s account, -1 when none does (or
    // no node answers).
    int BucketLeader(const std::string& domain = "acme.test") const;
    // How many nodes keep the room bucket of `domain` up to date: its leader and the copies
    // current with it; 0 when none leads it (or no node answers).
    int BucketNodesCurrent(const std::string& domain = "acme.test") const;
    // Asks the bucket's leader to step down until a node other than `node` leads it (a minute
    // at most); false when none took over.
    bool MoveBucketLeaderOffNode(int node, const std::string& domain = "acme.test");
    // The nodes that lead the consumers delivering the room bucket's changes to the inbox
    // subjects starting with `inboxPrefix` (a client's watches), as their leaders report them.
    std::vector<int> WatchNodes(const std::string& inboxPrefix,
                                const std::string& domain = "acme.test") const;

    // A new member of the room named `domain`, as the platform issues one, with every node.
    RoomCredential Issue(const std::string& domain = "acme.test") const;
    // Settings for a room client of `domain` with a newly issued credential.
    RoomSettings SettingsFor(const std::string& domain = "acme.test") const;
    // The local platform's room credentials file (platform-sim --room-credentials): every
    // node's address, the copies of a bucket, the prefix and each environment's keys.
    std::filesystem::path CredentialsFile() const { return folder / "room-credentials.json"; }

private:
    struct Node {
        std::filesystem::path folder;
        int clientPort = 0;
        int routePort = 0;
        int monitoringPort = 0;
        pid_t pid = -1;
    };

    bool Spawn(int index);
    // Runs `use` on a session of the platform's own user of `domain`'s account, on a live node;
    // false when none could be opened.
    bool WithOperator(const std::string& domain,
                      const std::function<void(natsConnection*, jsCtx*)>& use) const;
    void End(int index, int signal);
    void WriteCredentialsFile() const;
    std::optional<roomservice::RoomService> Service() const;

    std::filesystem::path folder;
    std::optional<roomservice::RoomAccounts> accounts;
    std::vector<Node> nodes;
};

}  // namespace engine::realtime::testing
