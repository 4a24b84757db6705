#pragma once

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Debian's chromium, headless, driven through its DevTools protocol over a pipe (no port to
// share), with one page. It trusts one server key (the local platform's, by its SPKI hash) and
// sends the given host patterns to 127.0.0.1, so it reaches the local platform as a person's
// browser would reach the real one. The destructor ends the browser and removes its profile.
class HeadlessChromium {
public:
    struct Options {
        std::vector<std::string> loopbackHosts;     // "*.acme.test"
        std::string trustedServerCertificate;       // a PEM file; its key is trusted
        std::chrono::milliseconds deadline{30000};  // for each command and wait
    };
    struct Started {
        std::unique_ptr<HeadlessChromium> browser;  // empty when the start failed
        std::string error;
    };

    // The browser's path, or empty when chromium is not installed.
    static std::string Executable();
    static Started Start(const Options& options);

    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Opens `url` and waits until the page has loaded; false on a failed navigation.
    bool Open(const std::string& url);
    // The value of a JavaScript expression evaluated in the page; none when it threw.
    std::optional<nlohmann::json> Evaluate(const std::string& expression);
    // Focuses the element of `selector` and types `text` into it, as keystrokes would.
    bool TypeInto(const std::string& selector, const std::string& text);
    // Waits until `expression` gives a non-empty string, and gives it; empty after the deadline.
    std::string WaitForText(const std::string& expression);
    // The last failure, for test messages.
    const std::string& LastError() const { return lastError; }

private:
    HeadlessChromium() = default;
    // Sends one protocol command (to the page's session unless `browserLevel`) and waits for its
    // answer, skipping events; none on an error answer or after the deadline.
    std::optional<nlohmann::json> Command(const std::string& method, nlohmann::json parameters,
                                          bool browserLevel = false);
    std::optional<nlohmann::json> ReadMessage(std::chrono::steady_clock::time_point deadline);

    pid_t child = -1;
    int toBrowser = -1;
    int fromBrowser = -1;
    std::string profileFolder;
    std::string sessionId;
    std::string pending;
    int nextId = 1;
    std::chrono::milliseconds deadline{30000};
    std::string lastError;
};

}  // namespace test_support
