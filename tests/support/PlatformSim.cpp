/*
 * Runs the platform simulator as a child process and controls it through its admin HTTP port.
 * Start prepares a temporary folder, the arguments and the environment, forks, and then waits for
 * one line of JSON on the child's standard output that names the ports and files in use. The other
 * methods need those values, so an instance is handed out only after that line has been read in
 * full. Faults, approvals and request logs live in the simulator, and each admin call is a short
 * exchange over loopback. The destructor stops the child and then removes the folder.
 */
#include "tests/support/PlatformSim.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

namespace test_support {
namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
// Applies to each wait separately: the destructor may wait this long after SIGTERM and again after
// SIGKILL.
constexpr auto STOP_DEADLINE = std::chrono::seconds(10);

// Reads one line from `descriptor` until `deadline`; false on end of output or time-out.
bool ReadLine(int descriptor, std::chrono::steady_clock::time_point deadline, std::string& line) {
    std::string buffer;
    while (true) {
        // Recomputed for every byte, so the deadline covers the whole line. Less than a
        // millisecond left rounds down to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{descriptor, POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // One byte at a time, so nothing after the line is taken from the pipe.
        char character = 0;
        ssize_t count = ::read(descriptor, &character, 1);
        if (count < 0 && errno == EINTR) continue;
        // Zero means the writer has closed its end, as when the simulator exits early; a line
        // begun but not ended is dropped.
        if (count <= 0) return false;
        if (character == '\n') {
            line = buffer;
            return true;
        }
        buffer += character;
    }
}

// Waits for the child to end until `deadline`; true when it has been reaped.
bool WaitForExit(pid_t child, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        int status = 0;
        pid_t done = ::waitpid(child, &status, WNOHANG);
        // waitpid gives 0 while the child still runs. An error other than EINTR means there is no
        // such child to wait for, so it counts as gone.
        if (done == child || (done < 0 && errno != EINTR)) return true;
        // Checked after waitpid, so the child is looked at once even when the deadline has already
        // passed.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

PlatformSim::Started PlatformSim::StartForRoom(const std::string& roomCredentials) {
    PlatformSimOptions options;
    options.roomCredentials = roomCredentials;
    return Start(options);
}

PlatformSim::Started PlatformSim::Start(const PlatformSimOptions& options) {
    Started started;
    // Owns the folder, child and descriptor as each is stored in it, so every early return below
    // cleans up through the destructor.
    std::unique_ptr<PlatformSim> simulator(new PlatformSim());

    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvel-platform-sim-XXXXXX").string();
    // Replaces the X's in pattern with the name it chose, so the folder is read from pattern only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        started.error = "cannot make a temporary folder";
        return started;
    }
    simulator->folder = pattern;
    std::string stateFolder = simulator->folder + "/state";
    std::string settings = simulator->folder + "/settings.json";

    // Port 0 lets the system pick a free port, so simulators running side by side do not collide.
    // The ports really taken come back in the ready line.
    std::vector<std::string> arguments = {
        ORVEL_PLATFORM_SIM_PATH, "--port", "0", "--admin-port", "0", "--state-dir", stateFolder,
        "--write-settings",      settings};
    if (!options.dataFolder.empty()) {
        arguments.push_back("--data");
        arguments.push_back(options.dataFolder);
    }
    if (!options.roomCredentials.empty()) {
        arguments.push_back("--room-credentials");
        arguments.push_back(options.roomCredentials);
    }
    // Built before the fork, because the child must not allocate memory. The pointers refer to the
    // strings in arguments, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The simulator names a room server only when this test asks for one.
    std::vector<std::string> environment;
    // Copies the environment without the two prefixes: ORVEL_ROOM_X would be dropped and
    // ORVEL_SETTINGS kept. Credentials for a room therefore reach the simulator only through the
    // option above.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (variable.starts_with("ORVEL_NATS_") || variable.starts_with("ORVEL_ROOM_")) continue;
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int descriptors[2];
    // Close-on-exec keeps both ends out of other programs started by the test. The copy that dup2
    // makes as the child's standard output does not have the flag and so survives the exec.
    if (::pipe2(descriptors, O_CLOEXEC) != 0) {
        started.error = "cannot make a pipe";
        return started;
    }
    // Taken before the fork, so the child can compare it with its parent as seen later.
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) {
        ::close(descriptors[0]);
        ::close(descriptors[1]);
        started.error = "cannot fork";
        return started;
    }
    if (child == 0) {
        // Only async-signal-safe calls until exec. The simulator ends with the test program,
        // even when that dies without running destructors.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; a changed parent id
        // reveals that case.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(descriptors[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(descriptors[1]);
    // Stored before the wait for the ready line, so a failed start still stops the child. With the
    // parent's writing end closed, a simulator that exits early ends ReadLine at once instead of
    // at the deadline.
    simulator->child = child;
    simulator->outputDescriptor = descriptors[0];

    std::string line;
    auto deadline = std::chrono::steady_clock::now() + options.startDeadline;
    if (!ReadLine(simulator->outputDescriptor, deadline, line)) {
        started.error = std::string("platform-sim did not report ready (") +
                        ORVEL_PLATFORM_SIM_PATH + "); see its messages on stderr";
        return started;
    }
    // Parsing does not throw here. A line that is not JSON gives a discarded value, on which at()
    // throws, so it ends in the same handler as a missing or mistyped field.
    nlohmann::json ready = nlohmann::json::parse(line, nullptr, false);
    try {
        simulator->httpsPort = ready.at("port").get<int>();
        simulator->adminHttpPort = ready.at("adminPort").get<int>();
        simulator->caPath = ready.at("caFile").get<std::string>();
        simulator->stateDirectory = ready.at("stateDir").get<std::string>();
        // The ready line does not name this file; the path relies on the simulator keeping
        // server.pem in its state folder.
        simulator->serverCertificatePath = simulator->stateDirectory + "/server.pem";
        simulator->settingsFile = ready.at("settingsFile").get<std::string>();
        simulator->environmentDomains = ready.at("environments").get<std::vector<std::string>>();
        simulator->serviceLabels = ready.at("serviceLabels");
    } catch (const nlohmann::json::exception& exception) {
        started.error = std::string("platform-sim's ready line is malformed: ") + exception.what();
        return started;
    }
    started.simulator = std::move(simulator);
    return started;
}

PlatformSim::~PlatformSim() {
    if (child > 0) {
        ::kill(child, SIGTERM);
        // SIGTERM first lets the simulator end by itself; SIGKILL follows only if it is still
        // there after the deadline.
        if (!WaitForExit(child, std::chrono::steady_clock::now() + STOP_DEADLINE)) {
            ::kill(child, SIGKILL);
            WaitForExit(child, std::chrono::steady_clock::now() + STOP_DEADLINE);
        }
    }
    // Closed after the child has ended, so that output written during its shutdown does not hit a
    // broken pipe.
    if (outputDescriptor >= 0) ::close(outputDescriptor);
    if (!folder.empty()) {
        // The state folder lies in here, so removal waits until the child is done with it. The
        // error_code keeps the destructor from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string PlatformSim::ServiceHost(const std::string& service, const std::string& domain) const {
    // A service without a label of its own is used as the host label: an unlisted "studio" on
    // acme.test gives studio.acme.test.
    return serviceLabels.value(service, service) + "." + domain;
}

bool PlatformSim::ApproveCode(const std::string& userCode, const std::string& userHandle,
                              const LaunchApp& app) {
    nlohmann::json body = {{"userCode", userCode}, {"user", userHandle}};
    // Empty fields are left out rather than sent as empty strings, so the simulator can tell an
    // absent value from a given one.
    if (!app.appId.empty()) body["appId"] = app.appId;
    if (!app.listingId.empty()) body["listingId"] = app.listingId;
    if (!app.packageName.empty()) body["packageName"] = app.packageName;
    return AdminPost("/device-codes/approve", body);
}

std::vector<nlohmann::json> PlatformSim::DeviceCodes() {
    nlohmann::json codes = AdminGet("/device-codes");
    // A failed call gives null or a discarded value, neither of which is an array, so the caller
    // gets an empty list just as when there are no codes.
    return codes.is_array() ? codes.get<std::vector<nlohmann::json>>()
                            : std::vector<nlohmann::json>();
}

bool PlatformSim::FailNext(const std::string& pathPrefix, int status, const std::string& body,
                           int count, const std::string& host) {
    return AdminPost("/faults/fail", {{"pathPrefix", pathPrefix},
                                      {"status", status},
                                      {"body", body},
                                      {"count", count},
                                      {"host", host}});
}

bool PlatformSim::GarbleNext(const std::string& pathPrefix, const std::string& body,
                             const std::string& encoding) {
    // Uses the same fault route as FailNext, but with status 200, so the client takes the answer
    // for a success and has to cope with its body or encoding. It applies to one request.
    return AdminPost("/faults/fail", {{"pathPrefix", pathPrefix},
                                      {"status", 200},
                                      {"body", body},
                                      {"count", 1},
                                      {"contentEncoding", encoding}});
}

bool PlatformSim::StallNext(const std::string& pathPrefix, std::chrono::milliseconds duration,
                            int count) {
    return AdminPost("/faults/stall", {{"pathPrefix", pathPrefix},
                                       {"milliseconds", static_cast<int>(duration.count())},
                                       {"count", count}});
}

bool PlatformSim::StallNextUntilReleased(const std::string& pathPrefix, int count) {
    // Sends no milliseconds field, which is all that sets this request apart from that of
    // StallNext; ReleaseStalls ends such a stall.
    return AdminPost("/faults/stall", {{"pathPrefix", pathPrefix}, {"count", count}});
}

bool PlatformSim::StallRangeRequestsUntilReleased(const std::string& pathPrefix, int count) {
    // The rangeOnly flag limits the stall to range requests, so a plain download of the same path
    // is left alone.
    return AdminPost("/faults/stall",
                     {{"pathPrefix", pathPrefix}, {"count", count}, {"rangeOnly", true}});
}

bool PlatformSim::ReleaseStalls() {
    return AdminPost("/faults/release", nlohmann::json::object());
}

int PlatformSim::StalledCount() {
    nlohmann::json summary = AdminGet("/faults");
    // -1 stands for a failed call or a missing field, so 0 does mean that nothing is stalled.
    return summary.is_object() ? summary.value("stalled", -1) : -1;
}

int PlatformSim::AbandonedCount() {
    nlohmann::json summary = AdminGet("/faults");
    return summary.is_object() ? summary.value("abandoned", -1) : -1;
}

bool PlatformSim::ClearFaults() {
    // A DELETE request, so it cannot go through AdminPost; the rule for success is the same.
    httplib::Client client(LOOPBACK, adminHttpPort);
    httplib::Result result = client.Delete("/faults");
    return result && result->status == 200;
}

std::vector<nlohmann::json> PlatformSim::Requests() {
    nlohmann::json requests = AdminGet("/requests");
    return requests.is_array() ? requests.get<std::vector<nlohmann::json>>()
                               : std::vector<nlohmann::json>();
}

bool PlatformSim::ClearRequests() {
    httplib::Client client(LOOPBACK, adminHttpPort);
    httplib::Result result = client.Delete("/requests");
    return result && result->status == 200;
}

bool PlatformSim::SetPin(const std::string& domain, const std::string& userHandle,
                         const std::string& pin) {
    return AdminPost("/users/pin", {{"environment", domain}, {"user", userHandle}, {"pin", pin}});
}

bool PlatformSim::SetErrorCodeStyle(ErrorCodeStyle style) {
    // Any style other than Number is sent as "text".
    return AdminPost("/settings/error-code-style",
                     {{"style", style == ErrorCodeStyle::Number ? "number" : "text"}});
}

bool PlatformSim::AdminPost(const std::string& path, const nlohmann::json& body) {
    httplib::Client client(LOOPBACK, adminHttpPort);
    httplib::Result result = client.Post(path.c_str(), body.dump(), "application/json");
    // The result is empty when no answer came at all, so it must be tested before the status is
    // read.
    return result && result->status == 200;
}

nlohmann::json PlatformSim::AdminGet(const std::string& path) {
    httplib::Client client(LOOPBACK, adminHttpPort);
    httplib::Result result = client.Get(path.c_str());
    // Callers see null for a failed call and a discarded value for a body that is not JSON. They
    // check for an array or object before use, which covers both.
    if (!result || result->status != 200) return nullptr;
    return nlohmann::json::parse(result->body, nullptr, false);
}

std::string PlatformSim::SettingsWithOwnData(const std::string& name) const {
    std::filesystem::path beside = std::filesystem::path(settingsFile).parent_path();
    // The name "left" gives left-settings.json, whose dataFolder is left-data in the same folder,
    // so two processes given different names do not share data.
    return SettingsWith(name + "-settings", {{"dataFolder", (beside / (name + "-data")).string()}});
}

// Writes a changed copy beside the original settings file and returns its path, or an empty string
// on failure. A second call with the same name overwrites the first copy, and the name must not be
// that of the original file. Copies inside the simulator's folder vanish with it, so use them only
// while it lives.
std::string PlatformSim::SettingsWith(const std::string& name, const nlohmann::json& patch) const {
    std::ifstream original(settingsFile);
    nlohmann::json settings = nlohmann::json::parse(original, nullptr, false);
    if (settings.is_discarded()) return "";
    // A merge patch combines nested objects key by key, replaces arrays whole and removes a key
    // whose patch value is null.
    settings.merge_patch(patch);
    std::filesystem::path variant =
        std::filesystem::path(settingsFile).parent_path() / (name + ".json");
    std::ofstream file(variant);
    file << settings.dump(2);
    return file.good() ? variant.string() : "";
}

}  // namespace test_support
