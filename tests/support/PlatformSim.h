#pragma once

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct PlatformSimOptions {
    // A folder of simulator data (environments.json, clients.json, users.json); empty uses the
    // simulator's own tools/platform-sim/data.
    std::string dataFolder;
    // How long the simulator may take to print its ready line.
    std::chrono::milliseconds startDeadline{20000};
    // The room server's credentials file (NatsServerProcess::CredentialsFile): the simulator
    // names its address in the headset settings it writes and hands each signed-in headset its
    // environment's credential. None by default, so a test's headsets never join a server that
    // other tests share.
    std::string roomCredentials;
};

// The app a device-code approval asks the headset to launch; empty fields are not sent.
struct LaunchApp {
    std::string appId;
    std::string listingId;
    std::string packageName;
};

// How the simulator writes "error_code" in its error bodies.
enum class ErrorCodeStyle { Text, Number };

// The local platform (tools/platform-sim) as a child process on loopback, for end-to-end tests:
// it starts the built binary with free ports and a settings file in a private temporary folder,
// and drives the simulator's admin port. The destructor stops the child and removes the folder.
//
// The admin helpers return false (or an empty list) when the admin port refused or failed.
class PlatformSim {
public:
    struct Started {
        std::unique_ptr<PlatformSim> simulator;  // empty when the start failed
        std::string error;
    };

    // Starts the simulator and waits for its ready line until the options' deadline.
    static Started Start(const PlatformSimOptions& options = {});
    // Starts it with the simulator's own data, handing out the room server's credentials from
    // `roomCredentials` (PlatformSimOptions::roomCredentials).
    static Started StartForRoom(const std::string& roomCredentials);

    ~PlatformSim();
    PlatformSim(const PlatformSim&) = delete;
    PlatformSim& operator=(const PlatformSim&) = delete;

    // The https port every environment's hosts are served on (127.0.0.1).
    int port() const { return httpsPort; }
    int adminPort() const { return adminHttpPort; }
    // The PEM file of the simulator's test CA.
    const std::string& caFile() const { return caPath; }
    // The folder the simulator keeps its state in; the model files it serves are read from its
    // models/ folder at each download.
    const std::string& stateFolder() const { return stateDirectory; }
    // The PEM file of the certificate every host is served with (signed by that CA).
    const std::string& serverCertificateFile() const { return serverCertificatePath; }
    // A complete headset settings file pointing at this simulator (docs/settings.md).
    const std::string& settingsPath() const { return settingsFile; }
    // A copy of the settings file beside it, named `name`.json, with `patch` merged in (a JSON
    // merge patch, e.g. {"http": {"stallTimeoutSeconds": 1}}); its path, or "" when it could not
    // be written. Relative paths in it still mean what they meant in the original.
    std::string SettingsWith(const std::string& name, const nlohmann::json& patch) const;
    // The settings of another headset on this machine: `name`-settings.json with its own data
    // folder `name`-data beside it, so its tokens and caches are its own; "" when not written.
    std::string SettingsWithOwnData(const std::string& name) const;
    // The environment domains the simulator serves, in data order ("acme.test", ...).
    const std::vector<std::string>& environments() const { return environmentDomains; }
    // The host of a service of an environment: ServiceHost("studio", "acme.test") is
    // "studio.acme.test" with the default labels.
    std::string ServiceHost(const std::string& service, const std::string& domain) const;

    // Approves a user code shown by a headset for `userHandle` of the code's environment,
    // optionally naming an app the headset should launch.
    bool ApproveCode(const std::string& userCode, const std::string& userHandle,
                     const LaunchApp& app = {});
    // The live device codes: [{"userCode", "environment", "state"}], state one of "pending",
    // "approved", "used", "expired".
    std::vector<nlohmann::json> DeviceCodes();

    // The next `count` https requests whose path starts with `pathPrefix` get `status` and
    // `body` (JSON content type) instead of their answer. A negative count fails every one.
    // A non-empty `host` ("hub.acme.test") limits the rule to that host.
    bool FailNext(const std::string& pathPrefix, int status, const std::string& body, int count = 1,
                  const std::string& host = {});
    // The next matching request gets `body` labelled with the content encoding `encoding`
    // ("gzip") that it is not in: the client cannot decode it (a data-processing error).
    bool GarbleNext(const std::string& pathPrefix, const std::string& body,
                    const std::string& encoding = "gzip");
    // The next `count` matching requests wait `duration` before they are served.
    bool StallNext(const std::string& pathPrefix, std::chrono::milliseconds duration,
                   int count = 1);
    // The next `count` matching requests wait until ReleaseStalls.
    bool StallNextUntilReleased(const std::string& pathPrefix, int count = 1);
    // The next `count` matching requests that ask for a byte range (a media stream) wait until
    // ReleaseStalls; other requests pass.
    bool StallRangeRequestsUntilReleased(const std::string& pathPrefix, int count = 1);
    bool ReleaseStalls();
    // The number of requests held by a stall right now, or -1 when the admin port failed.
    int StalledCount();
    // How many stalled requests their clients have given up (closed the connection) so far.
    int AbandonedCount();
    // Removes every failure and stall rule, releasing stalled requests.
    bool ClearFaults();

    // Every https request received, oldest first: {"method", "host", "path", "query",
    // "headers": {name: value}, "body"}. They may hold tokens: never print them whole.
    std::vector<nlohmann::json> Requests();
    bool ClearRequests();

    bool SetPin(const std::string& domain, const std::string& userHandle, const std::string& pin);
    bool SetErrorCodeStyle(ErrorCodeStyle style);

private:
    PlatformSim() = default;

    bool AdminPost(const std::string& path, const nlohmann::json& body);
    nlohmann::json AdminGet(const std::string& path);

    pid_t child = -1;
    int outputDescriptor = -1;
    std::string folder;
    std::string caPath;
    std::string stateDirectory;
    std::string serverCertificatePath;
    std::string settingsFile;
    int httpsPort = 0;
    int adminHttpPort = 0;
    std::vector<std::string> environmentDomains;
    nlohmann::json serviceLabels;
};

}  // namespace test_support
