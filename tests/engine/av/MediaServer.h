#pragma once

#include "tools/platform-sim/TestCertificateAuthority.h"

#include "engine/net/HttpSettings.h"

#include <httplib.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace engine::av::testing {

// An https server for media.acme.test on a free port of 127.0.0.1, with a certificate of a test
// authority. A test adds its routes, then starts it; its client reaches it through the host table
// alone.
class MediaServer {
public:
    // The authority and the server's certificate for *.acme.test, made in `folder` once per suite.
    static platformsim::CertificateResult MakeCertificates(const std::filesystem::path& folder);

    explicit MediaServer(const platformsim::CertificateFiles& certificates);
    ~MediaServer();
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    bool IsValid() { return server.is_valid(); }
    httplib::SSLServer& Routes() { return server; }
    // Serves each file at its path as it is, ranges included; `files` outlives the server.
    void Serve(const std::map<std::string, std::string>& files);
    // Listens on a thread of its own; false when it did not run within the deadline.
    bool Start();
    void Stop();

    // Settings of a client that trusts the authority and resolves acme.test names to the server.
    net::HttpSettings ClientSettings() const;
    static std::string Url(const std::string& path) { return "https://media.acme.test" + path; }

private:
    httplib::SSLServer server;
    std::filesystem::path caCertificate;
    std::thread thread;
    int port = 0;
};

std::string ReadAll(const std::filesystem::path& path);

}  // namespace engine::av::testing
