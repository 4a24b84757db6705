/*
 * Runs an https server inside the test process. Handlers are registered first, Start binds a
 * loopback port and listens on a thread, and ClientSettings then gives a client that port and the
 * authority's certificate.
 */
#include "tests/engine/av/MediaServer.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace engine::av::testing {

namespace fs = std::filesystem;

platformsim::CertificateResult MediaServer::MakeCertificates(const fs::path& folder) {
    fs::create_directories(folder);
    return platformsim::TestCertificateAuthority::Create(folder, {"*.acme.test"}, {"127.0.0.1"});
}

MediaServer::MediaServer(const platformsim::CertificateFiles& certificates)
    : server(certificates.serverCertificate.c_str(), certificates.serverKey.c_str()),
      caCertificate(certificates.caCertificate) {}

MediaServer::~MediaServer() {
    Stop();
}

void MediaServer::Serve(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        // Captures the address of the map's string, so a file's bytes are copied only when a
        // request is answered.
        server.Get(path, [bytes = &bytes](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(*bytes, "application/octet-stream");
        });
    }
}

bool MediaServer::Start() {
    // Binding before the thread starts fixes the port here; ClientSettings called earlier would
    // map acme.test to port 0.
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
    thread = std::thread([this] { server.listen_after_bind(); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.is_running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server.is_running();
}

void MediaServer::Stop() {
    server.stop();
    // Not joinable if Start failed to bind or an earlier Stop joined it, so the destructor may
    // follow an explicit Stop.
    if (thread.joinable()) thread.join();
}

net::HttpSettings MediaServer::ClientSettings() const {
    net::HttpSettings settings;
    settings.caFile = caCertificate.string();
    settings.loopbackHosts = {{"acme.test", port}};
    settings.loopbackHostsOnly = true;
    return settings;
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace engine::av::testing
