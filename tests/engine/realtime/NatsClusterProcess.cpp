/*
 * Runs a cluster of NATS servers as child processes on loopback ports and answers questions about
 * its state. The constructor generates accounts and folders; Start then picks ports, spawns the
 * nodes and writes the credentials file, which issuing credentials and operator sessions depend
 * on, so it must succeed first. A node can afterwards be stopped, killed and started again with
 * its folder and ports. Questions about the bucket go through a short operator session, while
 * message counts come from a node's monitoring port and the metadata leader from the logs. The
 * destructor ends the nodes before it removes their folder.
 */
#include "NatsClusterProcess.h"

#include "NatsServerProcess.h"

#include <arpa/inet.h>
#include <nats/nats.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <thread>

namespace engine::realtime::testing {
namespace {

// Whether nothing listens on a loopback port now.
bool PortFree(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without a socket nothing can be tested, so the port counts as taken.
    if (socket < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    // Binding is enough for the test: it fails while another socket holds the port. The socket
    // never listens and is closed at once, so the port is available to the node again.
    const bool free = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(socket);
    return free;
}

// A loopback port nothing listens on now, outside the range the system hands out to outgoing
// connections: a node keeps its ports when it starts again, and while it is down any connection
// on the machine could otherwise take one of them.
int FreePort() {
    // These values stay in force if the range cannot be read, because reading from a stream that
    // failed to open leaves its targets untouched.
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    // Below the range when there is room there, else above it.
    const bool below = low > 11000;
    // With the range 32768 to 60999 the pick is from 10000 to 32767. With 1024 to 60999 there is
    // no room below, so it is from 61000 to 65535. The minimum keeps the lower bound valid when
    // the range reaches up to 65535.
    const int first = below ? 10000 : std::min(high + 1, 65535);
    const int last = below ? low - 1 : 65535;
    // Static, so that successive calls continue one random sequence. A cluster asks for two ports
    // per node in a row, and a generator seeded alike each time would offer the same ones again.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(first, last);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = pick(random);
        if (PortFree(port)) return port;
    }
    // A hundred busy picks give up with -1, which Start treats as a failure.
    return -1;
}

// The operator user's session in one account, for the test's questions to JetStream.
struct OperatorSession {
    // Releases in the reverse order of creation: the JetStream context belongs to the connection.
    // Each handle is checked, so a session that was only partly set up can be destroyed as well.
    ~OperatorSession() {
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
        if (options) natsOptions_Destroy(options);
    }
    // Kept beside the handles so that it lives at least as long as they do: the destructor's body
    // destroys them before any member goes.
    RoomCredential credential;
    natsOptions* options = nullptr;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
};

}  // namespace

NatsClusterProcess::NatsClusterProcess(std::vector<std::string> environments, int count)
    : accounts(roomservice::RoomAccounts::Generate(environments)), nodes(std::size_t(count)) {
    // mkdtemp writes the final name into this array, so it has to be writable and not a pointer to
    // a literal. If it fails, folder stays empty, and Start refuses to run.
    char pattern[] = "/tmp/orvel-nats-cluster-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    for (int index = 0; index < count; ++index) {
        nodes[std::size_t(index)].folder = folder / ("node" + std::to_string(index));
        std::filesystem::create_directories(nodes[std::size_t(index)].folder);
    }
}

NatsClusterProcess::~NatsClusterProcess() {
    // The nodes keep their stores and logs inside the folder, so they have to end before it is
    // removed.
    for (int index = 0; index < Nodes(); ++index) End(index, SIGTERM);
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor. A leftover folder is accepted.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

bool NatsClusterProcess::Start() {
    if (folder.empty() || !accounts || nodes.empty()) return false;
    // Written before any node is spawned, because each node's configuration refers to this file by
    // its path.
    WriteOwnerOnlyFile(folder / "operator.jwt", accounts->OperatorToken());
    // JetStream's cluster needs every route named before a node starts, and a node keeps its
    // client and route ports at its restarts, so they are chosen here; another process can take
    // one before its node binds it: that node ends at once, and the whole cluster starts again
    // on new ports. The monitoring port a node takes itself at each start.
    constexpr int START_ATTEMPTS = 5;
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        // All ports are settled before the first Spawn, since every configuration lists the route
        // ports of all nodes.
        for (Node& node : nodes) {
            node.clientPort = FreePort();
            node.routePort = FreePort();
            if (node.clientPort <= 0 || node.routePort <= 0) return false;
        }
        bool started = true;
        // Stops at the first node that fails. Success means that every node has reported its
        // ports, not that the cluster has already elected its leaders; callers that need those
        // have to wait for them.
        for (int index = 0; index < Nodes() && started; ++index) started = Spawn(index);
        if (started) {
            // Only now are the ports final, and the file contains the URLs of all nodes.
            WriteCredentialsFile();
            return true;
        }
        for (int index = 0; index < Nodes(); ++index) {
            End(index, SIGKILL);
            std::error_code ignored;
            // The store may hold cluster state from the failed attempt, so the next one starts
            // without it. The configuration needs no removal because Spawn overwrites it.
            std::filesystem::remove_all(nodes[std::size_t(index)].folder / "store", ignored);
        }
    }
    return false;
}

bool NatsClusterProcess::StartNode(int index) {
    // Refuses a node that still has a process. Otherwise the node comes back with its earlier
    // ports and store, so the routes in the other nodes' configurations remain right.
    if (nodes[std::size_t(index)].pid > 0) return false;
    return Spawn(index);
}

bool NatsClusterProcess::Spawn(int index) {
    Node& node = nodes[std::size_t(index)];
    const std::filesystem::path config = node.folder / "server.conf";
    {
        // The inner scope closes the stream, which flushes the whole configuration to disk before
        // the server is started on it.
        std::ofstream file(config);
        file << "server_name: \"room-node-" << index << "\"\n"
             << "listen: \"127.0.0.1:" << node.clientPort << "\"\n"
             << "http: \"127.0.0.1:-1\"\n"
             << "jetstream { store_dir: \"" << (node.folder / "store").string() << "\" }\n"
             << "cluster {\n  name: \"orvel-rooms\"\n  listen: \"127.0.0.1:" << node.routePort
             << "\"\n  routes: [";
        // Every node gets the same list, its own route included. The separator is written before
        // each entry but the first, so three nodes give two commas.
        for (std::size_t route = 0; route < nodes.size(); ++route) {
            file << (route ? ", " : "") << "\"nats-route://127.0.0.1:" << nodes[route].routePort
                 << "\"";
        }
        file << "]\n}\n" << accounts->ServerConfiguration(folder / "operator.jwt");
    }
    chmod(config.c_str(), 0600);
    node.pid = SpawnNatsServer(config, node.folder);
    if (node.pid <= 0) return false;
    // The loop below waits for one of three outcomes: the node reports both ports, its process
    // ends, or 20 seconds pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<int> client = PortInPortsFile(node.folder, node.pid, "nats");
        std::optional<int> monitoring = PortInPortsFile(node.folder, node.pid, "monitoring");
        // Both ports are required before the node counts as started, since Messages needs the
        // monitoring port as much as clients need theirs.
        if (client && monitoring) {
            node.clientPort = *client;
            node.monitoringPort = *monitoring;
            return true;
        }
        int status = 0;
        // With WNOHANG the call returns 0 while the node runs and its process ID once it has
        // ended. That also reaps the process, so the ID is cleared at once: the system may give
        // the number to another process, which a later signal would then hit.
        if (waitpid(node.pid, &status, WNOHANG) == node.pid) {
            node.pid = -1;
            std::ifstream log(node.folder / "server.log");
            // The last line of the log usually holds the reason for the end, such as a port
            // already in use, so only that line is printed.
            std::string line, last;
            while (std::getline(log, line)) last = line;
            std::cerr << "room node " << index << " ended as it started: " << last << "\n";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a timeout the process ID stays set, because the process may still be running and has
    // to be ended by the caller, as Start does.
    return false;
}

void NatsClusterProcess::StopNode(int index) {
    // SIGTERM lets the server shut down in an orderly way, in contrast to KillNode, whose SIGKILL
    // leaves it no chance to say or save anything.
    End(index, SIGTERM);
}

void NatsClusterProcess::KillNode(int index) {
    End(index, SIGKILL);
}

void NatsClusterProcess::End(int index, int signal) {
    EndNatsServer(nodes[std::size_t(index)].pid, signal, std::chrono::seconds(20));
}

std::optional<std::pair<long, long>> NatsClusterProcess::Messages(int index) const {
    const Node& node = nodes[std::size_t(index)];
    // A node without a process or a reported monitoring port has no counts. That is kept apart
    // from a count of zero.
    if (node.pid <= 0 || node.monitoringPort <= 0) return std::nullopt;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(node.monitoringPort));
    std::string answer;
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        // HTTP/1.0 without keep-alive makes the server close the connection after its answer, so
        // the end of the stream marks the end of the body and no length has to be parsed.
        const std::string request = "GET /varz HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(socket, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buffer[4096];
            // One recv may return any part of the answer, so the pieces are collected until it
            // gives 0 for a closed connection or a negative value for an error.
            for (ssize_t read = 0; (read = recv(socket, buffer, sizeof(buffer), 0)) > 0;) {
                answer.append(buffer, std::size_t(read));
            }
        }
    }
    close(socket);
    // The body starts after the first blank line, four characters past the match. A failed
    // connection or request leaves the answer empty, so it ends here too.
    const std::size_t body = answer.find("\r\n\r\n");
    if (body == std::string::npos) return std::nullopt;
    // Exceptions are switched off, so a broken or cut-off body gives a discarded value. That is
    // not an object and is refused by the next check.
    nlohmann::json varz = nlohmann::json::parse(answer.substr(body + 4), nullptr, false);
    if (!varz.is_object() || !varz.contains("in_msgs") || !varz.contains("out_msgs")) {
        return std::nullopt;
    }
    return std::pair<long, long>{varz["in_msgs"].get<long>(), varz["out_msgs"].get<long>()};
}

std::string NatsClusterProcess::Url(int index) const {
    return "nats://127.0.0.1:" + std::to_string(nodes[std::size_t(index)].clientPort);
}

std::vector<std::string> NatsClusterProcess::Urls() const {
    std::vector<std::string> urls;
    for (int index = 0; index < Nodes(); ++index) urls.push_back(Url(index));
    return urls;
}

int NatsClusterProcess::NodeOf(const std::string& url) const {
    for (int index = 0; index < Nodes(); ++index) {
        // Compares the whole text, so only the form that Url builds is recognised. The same node
        // written as "localhost" gives -1.
        if (Url(index) == url) return index;
    }
    return -1;
}

std::optional<roomservice::RoomService> NatsClusterProcess::Service() const {
    return LoadRoomService(CredentialsFile());
}

void NatsClusterProcess::WriteCredentialsFile() const {
    nlohmann::json credentials = accounts->PlatformSecrets();
    credentials["url"] = Url(0);
    credentials["urls"] = Urls();
    // Three copies at most, and never more than there are nodes: a cluster of five uses 3, a
    // single node 1. SettingsFor has to use the same rule, or clients and credentials would
    // disagree.
    credentials["replicas"] = std::min(Nodes(), 3);
    credentials["subjectPrefix"] = "orvel";
    WriteOwnerOnlyFile(CredentialsFile(), credentials.dump() + "\n");
}

RoomCredential NatsClusterProcess::Issue(const std::string& domain) const {
    std::optional<roomservice::MemberCredential> issued =
        IssueMember(Service(), domain, "the cluster was not started");
    // An empty credential stands for failure.
    if (!issued) return {};
    return {issued->token, issued->seed, issued->clientID, issued->urls};
}

RoomSettings NatsClusterProcess::SettingsFor(const std::string& domain) const {
    RoomSettings settings;
    // The first node serves as the single URL, while the credential carries the list that was
    // issued with it.
    settings.url = Url(0);
    settings.credential = Issue(domain);
    settings.replicas = std::min(Nodes(), 3);
    return settings;
}

int NatsClusterProcess::MetadataLeader() const {
    // A node's log names another node as leader by its number, caught in the first group, or
    // announces itself, caught in the second.
    static const std::regex ANNOUNCED{
        "JetStream cluster new metadata leader: room-node-([0-9]+)|"
        "(Self is new JetStream cluster metadata leader)"};
    for (int index = 0; index < Nodes(); ++index) {
        // Nodes that are down are skipped, as their logs stopped when they did.
        if (nodes[std::size_t(index)].pid <= 0) continue;
        std::ifstream file(nodes[std::size_t(index)].folder / "server.log");
        const std::string log((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        int leader = -1;
        for (auto match = std::sregex_iterator(log.begin(), log.end(), ANNOUNCED);
             match != std::sregex_iterator(); ++match) {
            // Later matches overwrite earlier ones, so the last announcement counts. If node 0's
            // log names room-node-2 and later itself, the result is 0. The first live node with
            // any announcement decides, and the logs after it are not read.
            leader = (*match)[2].matched ? index : std::atoi((*match)[1].str().c_str());
        }
        if (leader >= 0) return leader;
    }
    return -1;
}

bool NatsClusterProcess::WithOperator(
    const std::string& domain, const std::function<void(natsConnection*, jsCtx*)>& use) const {
    std::optional<roomservice::RoomService> service = Service();
    std::optional<roomservice::MemberCredential> issued =
        service ? service->Operator(domain) : std::nullopt;
    // False means that `use` did not run, so callers set their result to a "not known" value
    // beforehand.
    if (!issued) return false;
    OperatorSession session;
    session.credential = {issued->token, issued->seed, -1, {}};
    std::vector<std::string> live;
    for (int index = 0; index < Nodes(); ++index) {
        if (nodes[std::size_t(index)].pid > 0) live.push_back(Url(index));
    }
    std::vector<const char*> servers;
    // The pointers refer into the strings of `live`, so they are taken only once that list is
    // complete: a later push_back could move the strings and leave the pointers dangling. For the
    // same reason `live` must outlast the options call below.
    for (const std::string& url : live) servers.push_back(url.c_str());
    // The steps run in this order and stop at the first failure. Whatever was created by then is
    // freed by the session's destructor. Reconnecting is off so that a lost node makes the
    // question fail instead of holding it up.
    if (servers.empty() || natsOptions_Create(&session.options) != NATS_OK ||
        natsOptions_SetServers(session.options, servers.data(), int(servers.size())) != NATS_OK ||
        UseCredential(session.options, session.credential) != NATS_OK ||
        natsOptions_SetAllowReconnect(session.options, false) != NATS_OK ||
        roomservice::ConnectSigned(&session.connection, session.options) != NATS_OK) {
        return false;
    }
    jsOptions options;
    jsOptions_Init(&options);
    // Milliseconds, so a JetStream request waits at most five seconds for its answer.
    options.Wait = 5000;
    if (natsConnection_JetStream(&session.jetStream, session.connection, &options) != NATS_OK) {
        return false;
    }
    // Both handles are destroyed when this method returns, so the callback must not keep them.
    use(session.connection, session.jetStream);
    return true;
}

int NatsClusterProcess::BucketLeader(const std::string& domain) const {
    // Stays -1 if no session opens, the stream cannot be read, or it has no leader at the moment,
    // for example during an election.
    int leader = -1;
    WithOperator(domain, [&](natsConnection*, jsCtx* jetStream) {
        jsStreamInfo* info = nullptr;
        // A key-value bucket is stored as a stream named after it with "KV_" in front, so this
        // reads the state of the bucket "orvel_rooms".
        if (js_GetStreamInfo(&info, jetStream, "KV_orvel_rooms", nullptr, nullptr) != NATS_OK) {
            return;
        }
        if (info->Cluster && info->Cluster->Leader) {
            const std::string name = info->Cluster->Leader;
            const std::string prefix = "room-node-";
            // The names come from the server_name line that Spawn writes, so "room-node-2" gives
            // 2. A change of that prefix has to be made in every place that parses it.
            if (name.starts_with(prefix)) leader = std::atoi(name.c_str() + prefix.size());
        }
        jsStreamInfo_Destroy(info);
    });
    return leader;
}

int NatsClusterProcess::BucketNodesCurrent(const std::string& domain) const {
    int current = 0;
    WithOperator(domain, [&](natsConnection*, jsCtx* jetStream) {
        jsStreamInfo* info = nullptr;
        if (js_GetStreamInfo(&info, jetStream, "KV_orvel_rooms", nullptr, nullptr) != NATS_OK) {
            return;
        }
        if (info->Cluster && info->Cluster->Leader) {
            // The list of replicas does not include the leader, so it is counted first. With three
            // copies and one node down the result is 1 + 1 = 2; without a leader it stays 0.
            current = 1;
            for (int index = 0; index < info->Cluster->ReplicasLen; ++index) {
                const jsPeerInfo* peer = info->Cluster->Replicas[index];
                if (peer && peer->Current && !peer->Offline) ++current;
            }
        }
        jsStreamInfo_Destroy(info);
    });
    return current;
}

std::vector<int> NatsClusterProcess::WatchNodes(const std::string& inboxPrefix,
                                                const std::string& domain) const {
    // Holds one entry per watch, not per node: two watches of the client led by node 1 give {1,
    // 1}. It is also empty when the question itself failed.
    std::vector<int> found;
    WithOperator(domain, [&](natsConnection*, jsCtx* jetStream) {
        jsConsumerInfoList* list = nullptr;
        if (js_Consumers(&list, jetStream, "KV_orvel_rooms", nullptr, nullptr) != NATS_OK) return;
        const std::string prefix = "room-node-";
        for (int index = 0; index < list->Count; ++index) {
            const jsConsumerInfo* info = list->List[index];
            // A client that joined again leaves its earlier watches behind for a while, with
            // nobody subscribed: only the bound ones are its watches now.
            if (!info->Config || !info->Config->DeliverSubject || !info->Cluster ||
                !info->Cluster->Leader || !info->PushBound) {
                continue;
            }
            const std::string deliver = info->Config->DeliverSubject;
            const std::string leader = info->Cluster->Leader;
            // The delivery subject starts with the inbox prefix of the client that made the watch,
            // which separates its watches from those of other clients on the same bucket.
            if (deliver.starts_with(inboxPrefix) && leader.starts_with(prefix)) {
                found.push_back(std::atoi(leader.c_str() + prefix.size()));
            }
        }
        jsConsumerInfoList_Destroy(list);
    });
    return found;
}

bool NatsClusterProcess::MoveBucketLeaderOffNode(int node, const std::string& domain) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int leader = BucketLeader(domain);
        // An unknown leader, -1, is neither success nor a reason to act; the loop simply asks
        // again after the pause.
        if (leader >= 0 && leader != node) return true;
        if (leader == node) {
            // Asks for a step-down only while the given node leads. The election may choose any
            // copy, so the result is not assumed: the next turn reads the leader again and repeats
            // the request if needed.
            WithOperator(domain, [](natsConnection* connection, jsCtx*) {
                natsMsg* answer = nullptr;
                natsConnection_RequestString(
                    &answer, connection, "$JS.API.STREAM.LEADER.STEPDOWN.KV_orvel_rooms", "", 5000);
                // The answer's content is not examined, only released, because BucketLeader
                // decides whether the move has happened.
                if (answer) natsMsg_Destroy(answer);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

}  // namespace engine::realtime::testing
