/*
 * Runs a real nats-server as a child process for a test and hands out credentials for it. Start
 * writes the configuration into a temporary folder, spawns the server and polls its ports file;
 * only then can it write the credentials file, from which the room service is loaded. Issue,
 * OperatorOf and SettingsFor go through that service, so before the first successful Start their
 * credentials are empty. A positive pid means a process is held that has not been reaped yet. The
 * folder, port, accounts and service outlive a stop, which is what lets a restart serve the same
 * clients.
 */
#include "NatsServerProcess.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <thread>
#include <utility>

extern char** environ;

namespace engine::realtime::testing {

// Debian installs the server in /usr/sbin, which a user's PATH may lack.
std::string NatsServerProgram() {
    // A variable that is set but empty counts as unset.
    if (const char* configured = std::getenv("ORVEL_NATS_SERVER"); configured && *configured) {
        return configured;
    }
    for (const char* candidate : {"/usr/sbin/nats-server", "/usr/bin/nats-server"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    // A name without a slash makes posix_spawnp search the PATH.
    return "nats-server";
}

pid_t SpawnNatsServer(const std::filesystem::path& config, const std::filesystem::path& folder) {
    const std::string logFile = (folder / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending keeps the log of an earlier run in the same folder when the server is restarted.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so standard error joins the log only because
    // standard output has been redirected by then.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The argument array holds plain pointers into these strings, which therefore have to be named
    // locals that live until the spawn.
    std::string configArgument = config.string();
    std::string program = NatsServerProgram();
    std::string portsFolder = folder.string();
    char* arguments[] = {program.data(),        const_cast<char*>("-c"),
                         configArgument.data(), const_cast<char*>("--ports_file_dir"),
                         portsFolder.data(),    nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno, and pid has no defined value
    // when it fails.
    return failed == 0 ? pid : -1;
}

// The ports file is {"nats":["nats://127.0.0.1:PORT"],"monitoring":["http://..."],...}, named
// after the server's process id.
std::optional<int> PortInPortsFile(const std::filesystem::path& folder, pid_t pid,
                                   const char* kind) {
    const std::string suffix = "_" + std::to_string(pid) + ".ports";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // The leading underscore keeps process 412 from matching a file of process 1412, and the
        // id itself rules out a file left by an earlier run.
        if (!entry.path().filename().string().ends_with(suffix)) continue;
        std::ifstream file(entry.path());
        // A file still being written does not parse yet.
        nlohmann::json ports = nlohmann::json::parse(file, nullptr, false);
        // A failed parse gives a discarded value, which is not an object, so a half-written file
        // ends here as "no port yet" and the caller polls again.
        if (!ports.is_object() || !ports.contains(kind) || !ports[kind].is_array() ||
            ports[kind].empty() || !ports[kind][0].is_string()) {
            return std::nullopt;
        }
        const std::string address = ports[kind][0];
        const std::size_t colon = address.rfind(':');
        if (colon == std::string::npos) return std::nullopt;
        int port = 0;
        const char* digits = address.data() + colon + 1;
        const char* end = address.data() + address.size();
        auto [last, status] = std::from_chars(digits, end, port);
        // Requiring the number to reach the end of the address refuses an empty port or one with
        // text after it, such as "4222/".
        if (status != std::errc() || last != end || port <= 0) return std::nullopt;
        return port;
    }
    return std::nullopt;
}

// Sends the signal, then polls until the process has been reaped. A pid of 0 or less returns at
// once, so ending a server twice does nothing, and kill never gets a value that would address a
// process group.
void EndNatsServer(pid_t& pid, int signal, std::chrono::seconds grace) {
    if (pid <= 0) return;
    kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    // waitpid gives 0 only while the child still runs; its pid once reaped, or -1 on an error,
    // ends the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this wait may block; without it the child would stay a
            // zombie.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The system may reuse a reaped id, so it is forgotten here before anyone can signal it again.
    pid = -1;
}

std::optional<roomservice::RoomService> LoadRoomService(const std::filesystem::path& file) {
    std::string error;
    return roomservice::RoomService::Load(file, error);
}

std::optional<roomservice::MemberCredential> IssueMember(
    const std::optional<roomservice::RoomService>& service, const std::string& domain,
    std::string noService) {
    // The message starts as the caller's text, which is what gets printed when there is no service
    // to ask.
    std::string error = std::move(noService);
    std::optional<roomservice::MemberCredential> issued =
        service ? service->Issue(domain, error) : std::nullopt;
    if (!issued) {
        std::fprintf(stderr, "no room credential for %s: %s\n", domain.c_str(), error.c_str());
    }
    return issued;
}

void WriteOwnerOnlyFile(const std::filesystem::path& file, const std::string& text) {
    {
        std::ofstream stream(file);
        stream << text;
    }
    chmod(file.c_str(), 0600);
}

// Takes the low eight bits of one draw for each byte and writes the high half first, so 0x3f
// becomes "3f" and 16 bytes give 32 characters.
std::string RandomHex(std::size_t bytes) {
    std::random_device device;
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < bytes; ++index) {
        unsigned value = device() & 0xff;
        text.push_back(DIGITS[value >> 4]);
        text.push_back(DIGITS[value & 0x0f]);
    }
    return text;
}

NatsServerProcess::NatsServerProcess(std::vector<std::string> environments, Logging logging)
    : accounts(roomservice::RoomAccounts::Generate(environments)), logging(logging) {
    // mkdtemp replaces the X's in place, hence a writable array, and creates the folder for its
    // owner only. If it fails, folder stays empty, which makes Start refuse and leaves the
    // destructor nothing to remove.
    char pattern[] = "/tmp/orvel-nats-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
}

NatsServerProcess::~NatsServerProcess() {
    // The server has to end first, or it could still be writing to its store while the folder is
    // removed.
    Stop();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

std::optional<roomservice::RoomService> NatsServerProcess::Service() const {
    return service;
}

RoomCredential NatsServerProcess::Issue(const std::string& domain) const {
    std::optional<roomservice::MemberCredential> issued =
        IssueMember(Service(), domain, "the server was not started");
    if (!issued) return {};
    return {issued->token, issued->seed, issued->clientID};
}

// Unlike Issue, this prints nothing on failure; the caller sees only an empty credential.
RoomCredential NatsServerProcess::OperatorOf(const std::string& domain) const {
    std::optional<roomservice::RoomService> service = Service();
    std::optional<roomservice::MemberCredential> issued =
        service ? service->Operator(domain) : std::nullopt;
    if (!issued) return {};
    // The operator is no member of a room, so -1 stands in the place of a client id.
    return {issued->token, issued->seed, -1};
}

// Call it after Start, since the address is built from the port the server took. Each call issues
// another member, so two settings never share a credential.
RoomSettings NatsServerProcess::SettingsFor(const std::string& domain) const {
    RoomSettings settings;
    settings.url = Url();
    settings.credential = Issue(domain);
    return settings;
}

namespace {

natsStatus GiveToken(char** token, char**, void* closure) {
    *token = strdup(static_cast<const RoomCredential*>(closure)->token.c_str());
    return *token ? NATS_OK : NATS_NO_MEMORY;
}

natsStatus SignNonce(char**, unsigned char** signature, int* length, const char* nonce,
                     void* closure) {
    return roomservice::SignNonceForConnect(static_cast<const RoomCredential*>(closure)->seed,
                                            nonce, signature, length);
}

}  // namespace

natsStatus UseCredential(natsOptions* options, const RoomCredential& credential) {
    // The options keep this pointer, not a copy, and the callbacks read through it whenever the
    // library connects or reconnects. Both cast it back to const.
    void* closure = const_cast<RoomCredential*>(&credential);
    return natsOptions_SetUserCredentialsCallbacks(options, GiveToken, closure, SignNonce, closure);
}

bool HoldsAKeySeed(std::string_view text) {
    // A seed is an S, one of O, A or U, and at least 50 base32 characters. The search finds it
    // anywhere in the text, and being static the pattern is compiled once.
    static const std::regex SEED("S[OAU][A-Z2-7]{50,}");
    return std::regex_search(text.begin(), text.end(), SEED);
}

bool NatsServerProcess::Start() {
    // A held process has to be stopped before another start, since its pid would otherwise be lost
    // and never reaped.
    if (folder.empty() || !accounts || pid > 0) return false;
    // The first start lets the server take a free port itself (-1) and tell it in its ports
    // file, so no other process can take the port between choosing and binding it; a restart
    // takes the same port again, for the clients that reconnect to it.
    const std::filesystem::path config = folder / "server.conf";
    const std::filesystem::path operatorFile = folder / "operator.jwt";
    {
        // The inner blocks close both files, so their text is flushed before the server is spawned
        // and reads them.
        std::ofstream file(operatorFile);
        file << accounts->OperatorToken();
    }
    {
        std::ofstream file(config);
        file << "listen: \"127.0.0.1:" << (port == 0 ? -1 : port) << "\"\n"
             << (logging == Logging::Debug ? "debug: true\n" : "") << "jetstream { store_dir: \""
             << (folder / "store").string() << "\" }\n"
             << accounts->ServerConfiguration(operatorFile);
    }
    chmod(config.c_str(), 0600);
    chmod(operatorFile.c_str(), 0600);
    pid = SpawnNatsServer(config, folder);
    if (pid <= 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<int> taken = PortInPortsFile(folder, pid, "nats")) {
            // The order matters: the credentials file contains the address, which needs the port,
            // and the service is loaded from that file.
            port = *taken;
            WriteCredentialsFile();
            // One service for the server's life, as the platform runs one: its issues share
            // their connection to the account, and its record of the ids issued.
            if (!service) service = LoadRoomService(CredentialsFile());
            return true;
        }
        int status = 0;
        // A server that exits early, for example over its configuration or a port in use, is
        // reaped here and fails the start at once instead of after the full ten seconds.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On a timeout pid is kept, so Stop, Kill or the destructor can still end the process.
    return false;
}

// Before the first start there is no log file, and the result is an empty string.
std::string NatsServerProcess::Log() const {
    std::ifstream file(folder / "server.log");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Start calls this after checking that the accounts exist, and each successful start rewrites the
// file.
void NatsServerProcess::WriteCredentialsFile() const {
    nlohmann::json credentials = accounts->PlatformSecrets();
    credentials["url"] = Url();
    credentials["subjectPrefix"] = "orvel";
    WriteOwnerOnlyFile(CredentialsFile(), credentials.dump() + "\n");
}

void NatsServerProcess::Stop() {
    End(SIGTERM);
}

void NatsServerProcess::Kill() {
    End(SIGKILL);
}

void NatsServerProcess::End(int signal) {
    EndNatsServer(pid, signal, std::chrono::seconds(10));
}

}  // namespace engine::realtime::testing
