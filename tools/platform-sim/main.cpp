// platform-sim: a local platform on loopback for development, demos and tests.
//
//   platform-sim [--port N] [--admin-port N] [--data DIR] [--state-dir DIR]
//                [--write-settings PATH] [--room-credentials FILE] [--zido-vozo-permission yes|no]
//
// Once both ports listen it prints one line of JSON to stdout (ports, CA file, environments)
// and serves until SIGINT or SIGTERM. Requests are logged to stderr by method, host and path only.

#include "tools/platform-sim/AdminService.h"
#include "tools/platform-sim/DevicesPage.h"
#include "tools/platform-sim/FileService.h"
#include "tools/platform-sim/HubCatalog.h"
#include "tools/platform-sim/HubDetailsService.h"
#include "tools/platform-sim/HubService.h"
#include "tools/platform-sim/MediaFileService.h"
#include "tools/platform-sim/MediaFiles.h"
#include "tools/platform-sim/ModelFileService.h"
#include "tools/platform-sim/ModelFiles.h"
#include "tools/platform-sim/RoomCredentialService.h"
#include "tools/platform-sim/ServiceRouter.h"
#include "tools/platform-sim/SettingsWriter.h"
#include "tools/platform-sim/SimulatorData.h"
#include "tools/platform-sim/SimulatorState.h"
#include "tools/platform-sim/StudioService.h"
#include "tools/platform-sim/TestCertificateAuthority.h"
#include "tools/platform-sim/TrafficControl.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

// Both servers bind to this address, and it also goes into the server certificate, so clients may
// connect by IP address as well as by name.
constexpr const char* LOOPBACK = "127.0.0.1";

// Port 0 asks for a free port. An empty optional means the option was not given, which main
// handles case by case: a temporary state folder, no settings file, or a look at the environment
// for the room credentials.
struct Options {
    int port = 0;
    int adminPort = 0;
    std::filesystem::path dataFolder = PLATFORM_SIM_DEFAULT_DATA;
    std::optional<std::filesystem::path> stateFolder;
    std::optional<std::filesystem::path> settingsPath;
    std::optional<std::filesystem::path> roomCredentials;
    bool zidoVozoPermission = false;
};

const char* USAGE =
    "usage: platform-sim [--port N] [--admin-port N] [--data DIR] [--state-dir DIR]\n"
    "                    [--write-settings PATH] [--room-credentials FILE]\n"
    "                    [--zido-vozo-permission yes|no]\n"
    "  --port N             https port on 127.0.0.1 (0, the default, picks a free one)\n"
    "  --admin-port N       plain-http admin port on 127.0.0.1 (0 picks a free one)\n"
    "  --data DIR           folder with environments.json, clients.json, users.json\n"
    "  --state-dir DIR      where the certificates are written (default: a new temporary folder)\n"
    "  --write-settings P   write a headset settings file that points at this simulator\n"
    "  --room-credentials F the room server's address and each environment's account signing key\n"
    "                       (default: ORVEL_ROOM_CREDENTIALS; none: no room server)\n"
    "  --zido-vozo-permission yes|no\n"
    "                       whether the written settings grant the ZidoVozo mode (no)\n";

// Only prints and hands back the exit code; main ends because it returns this value.
int Fail(const std::string& message) {
    std::cerr << "platform-sim: " << message << "\n";
    return 1;
}

// Leaves `port` untouched unless the whole text is a number from 0 to 65535. For "80x" stoi reads
// two of the three characters, so the length check rejects it; empty or far too large input makes
// stoi throw, which also ends in false.
bool ParsePort(const std::string& text, int& port) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used != text.size() || value < 0 || value > 65535) return false;
        port = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns nothing and sets `error` at the first bad option. When an option is repeated, the last
// value counts.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        // Help is handled before the check for a value because it is the one option that takes
        // none.
        if (argument == "--help" || argument == "-h") {
            std::cout << USAGE;
            std::exit(0);
        }
        if (index + 1 >= argc) {
            error = "missing value after " + argument;
            return std::nullopt;
        }
        std::string value = argv[++index];
        if (argument == "--port") {
            if (!ParsePort(value, options.port)) error = "bad port " + value;
        } else if (argument == "--admin-port") {
            if (!ParsePort(value, options.adminPort)) error = "bad admin port " + value;
        } else if (argument == "--data") {
            options.dataFolder = value;
        } else if (argument == "--state-dir") {
            options.stateFolder = value;
        } else if (argument == "--write-settings") {
            options.settingsPath = value;
        } else if (argument == "--room-credentials") {
            options.roomCredentials = value;
        } else if (argument == "--zido-vozo-permission") {
            if (value != "yes" && value != "no") error = "--zido-vozo-permission takes yes or no";
            options.zidoVozoPermission = value == "yes";
        } else {
            error = "unknown option " + argument;
        }
        // Checked after each option, so the message names the first mistake and is not overwritten
        // by a later one.
        if (!error.empty()) return std::nullopt;
    }
    return options;
}

// Returns the port actually bound, or a negative number on failure. It only claims the port;
// requests are served once listen_after_bind runs, which lets main put the real number into the
// settings file first.
int Bind(httplib::Server& server, int port) {
    if (port == 0) return server.bind_to_any_port(LOOPBACK);
    return server.bind_to_port(LOOPBACK, port) ? port : -1;
}

// Drops the port for the log line but keeps the host's letter case as the client sent it.
std::string HostOnly(const std::string& host) {
    std::size_t colon = host.rfind(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platformsim;

    // The signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This has to happen before the first thread starts. A thread without the mask could receive
    // SIGTERM and end the process with no cleanup.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the client has closed would otherwise kill the process; with
    // the signal ignored the write just fails. Clients that give up on stalled requests make this
    // a normal event.
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::optional<Options> options = ParseOptions(argc, argv, error);
    if (!options) return Fail(error + "\n" + USAGE);

    // The data is loaded before any folder or certificate is made, so a wrong --data path ends the
    // program with nothing written.
    SimulatorDataResult loaded = LoadSimulatorData(options->dataFolder);
    if (!loaded.error.empty()) return Fail(loaded.error);

    // The command line wins over the environment variable, and a variable that is set but empty
    // counts as not set.
    if (!options->roomCredentials) {
        const char* variable = std::getenv("ORVEL_ROOM_CREDENTIALS");
        if (variable && *variable) options->roomCredentials = variable;
    }
    std::optional<roomservice::RoomService> roomService;
    if (options->roomCredentials) {
        std::string roomError;
        roomService = roomservice::RoomService::Load(*options->roomCredentials, roomError);
        // Credentials that were named but cannot be loaded stop the start; running without a room
        // server is only for the case where none were named.
        if (!roomService) return Fail(roomError);
    }
    const std::string roomUrl = roomService ? roomService->Urls().front() : std::string();

    std::filesystem::path stateFolder;
    // Decides who cleans up: a temporary folder is deleted at shutdown, while one given with
    // --state-dir is left in place with its files.
    bool ownsStateFolder = !options->stateFolder;
    std::error_code fileError;
    if (options->stateFolder) {
        stateFolder = *options->stateFolder;
        std::filesystem::create_directories(stateFolder, fileError);
        if (fileError) return Fail("cannot create " + stateFolder.string());
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-sim-XXXXXX");
        // mkdtemp replaces the six X characters inside the string itself, so it needs a writable
        // buffer, and afterwards `pattern` holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) return Fail("cannot create a state folder");
        stateFolder = pattern;
    }
    // The folder is reported in the ready line, and an absolute path still works for a reader with
    // another working directory.
    stateFolder = std::filesystem::absolute(stateFolder);

    std::vector<std::string> dnsNames = {"localhost"};
    for (const Environment& environment : loaded.data.environments) {
        // A wildcard covers exactly one label: "*.acme.test" matches "studio.acme.test" but not
        // "acme.test", so the bare domain gets its own entry.
        dnsNames.push_back("*." + environment.domain);
        dnsNames.push_back(environment.domain);
    }
    CertificateResult certificates =
        TestCertificateAuthority::Create(stateFolder, dnsNames, {LOOPBACK});
    if (!certificates.error.empty()) return Fail(certificates.error);

    // The data moves into the state here, so code from this point on reads it through state.Data()
    // and not through `loaded`. The state, the router and the services are locals of main and
    // outlive both server threads, which are joined before it returns.
    SimulatorState state(std::move(loaded.data));
    TrafficControl traffic;
    ServiceRouter router(state);
    StudioService::Register(router);
    RoomCredentialService roomCredentialService(std::move(roomService));
    roomCredentialService.Register(router);
    DevicesPage::Register(router);
    std::string modelError;
    std::optional<ModelFiles> models = ModelFiles::Generate(stateFolder / "models", modelError);
    if (!models) return Fail(modelError);
    HubCatalog catalog;
    std::string mediaError;
    std::optional<MediaFiles> media =
        MediaFiles::Generate(stateFolder / "media", catalog, mediaError);
    if (!media) return Fail(mediaError);
    FileService files(state.Data().folder);
    // Before the hub's routes, so a model's or a media file's id gets an address that names
    // its type.
    ModelFileService modelFiles(*models, files);
    modelFiles.Register(router);
    MediaFileService mediaFiles(*media, files);
    mediaFiles.Register(router);
    files.Register(router);
    HubService hub(files, catalog);
    hub.Register(router);
    HubDetailsService details(catalog);
    details.Register(router);

    httplib::SSLServer server(certificates.files.serverCertificate.c_str(),
                              certificates.files.serverKey.c_str());
    if (!server.is_valid()) return Fail("the https server cannot load its certificate");
    // As production servers do: a small answer written in parts (headers, then body) is not held
    // back waiting for the client's delayed acknowledgement, tens of milliseconds a request.
    server.set_tcp_nodelay(true);
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // Only the method, host and path: bodies, queries and headers may carry secrets.
        std::string line = "platform-sim: " + request.method + " " +
                           HostOnly(request.get_header_value("Host")) + request.path + " " +
                           std::to_string(response.status) + "\n";
        std::fputs(line.c_str(), stderr);
    });
    // Only the https server's router gets the interceptor. Requests to the admin port are neither
    // recorded nor stalled, so the controls can still release traffic while https requests are
    // being held.
    router.SetInterceptor([&traffic](const httplib::Request& request, httplib::Response& response) {
        return traffic.Intercept(request, response);
    });
    router.Install(server);

    httplib::Server admin;
    AdminService::Register(admin, state, traffic);
    files.RegisterAdmin(admin);

    // Binding comes before the settings file and the ready line because both contain the port.
    // With port 0 the number is not known until this call returns.
    int port = Bind(server, options->port);
    if (port < 0) return Fail("cannot listen on https port " + std::to_string(options->port));
    int adminPort = Bind(admin, options->adminPort);
    if (adminPort < 0) {
        return Fail("cannot listen on admin port " + std::to_string(options->adminPort));
    }

    if (options->settingsPath) {
        nlohmann::json settings =
            MakeHeadsetSettings(state.Data(), certificates.files.caCertificate, port,
                                *options->settingsPath, roomUrl, options->zidoVozoPermission);
        // The headset expects a room's bucket on as many nodes as the room service makes it on.
        if (roomService) settings["realtime"]["replicas"] = roomService->Replicas();
        // The file is written before the ready line is printed, so a program that waits for that
        // line can open the settings at once.
        std::string written = WriteSettingsFile(*options->settingsPath, settings);
        if (!written.empty()) return Fail(written);
    }

    // listen_after_bind blocks until stop() is called, so each server needs a thread of its own
    // and leaves the main thread free to wait for signals.
    std::thread serverThread([&server] { server.listen_after_bind(); });
    std::thread adminThread([&admin] { admin.listen_after_bind(); });
    // Both sockets already accept connections; waiting for the loops lets stop() find them.
    while (!server.is_running() || !admin.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    nlohmann::json environments = nlohmann::json::array();
    for (const Environment& environment : state.Data().environments) {
        environments.push_back(environment.domain);
    }
    nlohmann::json ready = {{"port", port},
                            {"adminPort", adminPort},
                            {"caFile", certificates.files.caCertificate.string()},
                            {"stateDir", stateFolder.string()},
                            {"environments", environments},
                            {"serviceLabels", state.Data().serviceLabels}};
    if (options->settingsPath) {
        ready["settingsFile"] = std::filesystem::absolute(*options->settingsPath).string();
    }
    // endl also flushes, so a parent process reading through a pipe gets the line immediately. The
    // request log goes to stderr and does not mix with it.
    std::cout << ready.dump() << std::endl;

    int received = 0;
    // A stop signal that arrived during startup has stayed pending because it was blocked, so this
    // call returns at once in that case.
    sigwait(&stopSignals, &received);
    std::cerr << "platform-sim: stopping\n";

    // Stalls must be released before the servers stop. A worker held by a stall without a duration
    // could otherwise keep its server thread, and so the join below, waiting for up to a day.
    traffic.Shutdown();
    server.stop();
    admin.stop();
    serverThread.join();
    adminThread.join();
    // The folder goes only after both threads have ended, since handlers may still be using files
    // in it. The error code overload does not throw, and a failed removal does not change the exit
    // code.
    if (ownsStateFolder) std::filesystem::remove_all(stateFolder, fileError);
    return 0;
}
