#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace platformsim {

// Test controls over the https traffic: it records every request, and it can make the next
// requests on a path fail with a chosen answer or stall for a while before they are served.
class TrafficControl {
public:
    // A rule applies to requests whose path starts with `pathPrefix` and, when `host` is set,
    // whose host (without port) is `host`. `count` requests use it up; a negative count never does.
    struct Match {
        std::string pathPrefix;
        std::string host;
        int count = 1;
        // Only requests that ask for a byte range (a media player streaming or seeking).
        bool rangeOnly = false;
    };

    // Records the request and applies the rules; true when a failure rule has answered it.
    // Called on the server's worker threads once the body has been read.
    bool Intercept(const httplib::Request& request, httplib::Response& response);

    // A non-empty `contentEncoding` is sent as the answer's "Content-Encoding" while the body
    // stays as given, so a client that decodes it sees bytes it cannot decode.
    void AddFailure(const Match& match, int status, std::string body, std::string contentType,
                    std::string contentEncoding = {});
    // Holds matching requests for `milliseconds`, or until ReleaseStalls when none is given.
    void AddStall(const Match& match, std::optional<int> milliseconds);

    // Lets every stalled request go on now.
    void ReleaseStalls();
    // Removes every rule and releases stalled requests.
    void ClearRules();
    // Releases stalled requests and stalls no more, so the server can stop.
    void Shutdown();

    // The rules left, the number of requests stalled right now, and how many stalled requests
    // their clients gave up (closed the connection) so far.
    nlohmann::json Summary() const;

    // Every request received, oldest first: method, host, path, query, headers and body.
    nlohmann::json Requests() const;
    void ClearRequests();

private:
    enum class RuleKind { Fail, Stall };

    struct Rule {
        RuleKind kind = RuleKind::Fail;
        Match match;
        int status = 0;
        std::string body;
        std::string contentType;
        std::string contentEncoding;
        std::optional<int> milliseconds;
    };

    // Finds the first live rule of `kind` for the request and uses it up once; `mutex` is held.
    std::optional<Rule> TakeRule(RuleKind kind, const std::string& host, const std::string& path,
                                 bool isRange);

    mutable std::mutex mutex;
    std::condition_variable released;
    std::vector<Rule> rules;
    nlohmann::json requests = nlohmann::json::array();
    unsigned long releaseGeneration = 0;
    int stalledCount = 0;
    int abandonedCount = 0;
    bool shuttingDown = false;
};

}  // namespace platformsim
