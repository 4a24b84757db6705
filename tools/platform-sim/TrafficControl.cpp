/*
 * Records each incoming request and then holds it back or answers it according to rules that are
 * added at run time. Intercept is the entry point for traffic: under the mutex it logs the request
 * and takes at most one stall and one failure rule, then it waits out the stall and finally fills
 * in the failure answer. The other public methods change or report the same guarded state from
 * other threads. A held request wakes when the release generation moves on, when shutdown begins,
 * when its time is up or when its client hangs up.
 */
#include "tools/platform-sim/TrafficControl.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

namespace platformsim {
namespace {

// Turns a Host header into the form that rules are compared with: "Studio.Acme.test:8443" becomes
// "studio.acme.test". Rule hosts are not converted, so they must be given in lower case and
// without a port.
std::string LowerHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char character) { return std::tolower(character); });
    std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) host.resize(colon);
    return host;
}

std::string QueryOf(const std::string& target) {
    std::size_t question = target.find('?');
    return question == std::string::npos ? std::string() : target.substr(question + 1);
}

// Whether the client has closed the connection between `localPort` (ours) and `remotePort`: the
// kernel's socket table shows it half-closed by the peer (CLOSE_WAIT) or gone.
bool PeerClosed(int localPort, int remotePort) {
    constexpr const char* CLOSE_WAIT = "08";
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // Addresses in the table are hexadecimal, "0100007F:1F90" for instance, where 1F90 is
            // port 8080. Text without a colon gives -1, which matches no real port.
            auto port = [](const std::string& address) {
                std::size_t colon = address.rfind(':');
                return colon == std::string::npos
                           ? -1
                           : static_cast<int>(std::stoul(address.substr(colon + 1), nullptr, 16));
            };
            // On loopback the client's own socket is listed too, with the two ports swapped, so
            // the order of this comparison picks our end. An established connection has another
            // state and counts as open.
            if (port(local) == localPort && port(remote) == remotePort) return state == CLOSE_WAIT;
        }
    }
    return true;
}

}  // namespace

bool TrafficControl::Intercept(const httplib::Request& request, httplib::Response& response) {
    std::string host = LowerHost(request.get_header_value("Host"));
    // One request can take both kinds of rule; it is then held first and answered with the failure
    // afterwards.
    std::optional<Rule> stall;
    std::optional<Rule> failure;
    {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : request.headers) {
            // The server adds the socket's addresses as pseudo-headers; they were never sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT") {
                continue;
            }
            headers[name] = value;
        }
        std::lock_guard lock(mutex);
        // Recording comes before any waiting, so a test can see a stalled request in the log while
        // it is still being held.
        requests.push_back({{"method", request.method},
                            {"host", host},
                            {"path", request.path},
                            {"query", QueryOf(request.target)},
                            {"headers", headers},
                            {"body", request.body}});
        // The rules are taken as the request is recorded: a rule added once a test has seen the
        // request applies to later requests only, never to this one while it is still served.
        bool isRange = request.has_header("Range");
        stall = TakeRule(RuleKind::Stall, host, request.path, isRange);
        failure = TakeRule(RuleKind::Fail, host, request.path, isRange);
    }

    if (stall) {
        std::unique_lock lock(mutex);
        // A stall ends when the generation differs from this snapshot. If it starts at 3, a
        // release moves the counter to 4 and frees it, while a stall that starts afterwards
        // remembers 4 and waits for the next release.
        unsigned long generation = releaseGeneration;
        auto isReleased = [&] { return shuttingDown || releaseGeneration != generation; };
        ++stalledCount;
        // The stall ends early when the client gives up, which is counted: a client that aborts
        // a request closes its connection.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(stall->milliseconds.value_or(24 * 3600 * 1000));
        bool abandoned = false;
        while (!isReleased() && std::chrono::steady_clock::now() < until) {
            // A closed connection does not signal the condition variable, so the wait is cut into
            // 20 ms slices with a look at the socket after each. A 50 ms stall therefore ends
            // after about 60 ms. The mutex is free during each slice, which lets other requests
            // and the release calls proceed.
            released.wait_for(lock, std::chrono::milliseconds(20), isReleased);
            if (request.remote_port > 0 && request.local_port > 0 &&
                PeerClosed(request.local_port, request.remote_port)) {
                abandoned = true;
                break;
            }
        }
        if (abandoned) ++abandonedCount;
        --stalledCount;
    }

    // The rule is a private copy, so no lock is needed here. An abandoned request also comes this
    // way, or goes on to its normal handler when no failure rule was taken.
    if (failure) {
        response.status = failure->status;
        response.set_content(failure->body, failure->contentType);
        if (!failure->contentEncoding.empty())
            response.set_header("Content-Encoding", failure->contentEncoding);
        return true;
    }
    return false;
}

// New rules go to the end and TakeRule searches from the front, so the oldest matching rule wins.
// One that is never used up hides later rules of its kind that match the same requests.
void TrafficControl::AddFailure(const Match& match, int status, std::string body,
                                std::string contentType, std::string contentEncoding) {
    std::lock_guard lock(mutex);
    Rule rule;
    rule.kind = RuleKind::Fail;
    rule.match = match;
    rule.status = status;
    rule.body = std::move(body);
    rule.contentType = std::move(contentType);
    rule.contentEncoding = std::move(contentEncoding);
    rules.push_back(std::move(rule));
}

void TrafficControl::AddStall(const Match& match, std::optional<int> milliseconds) {
    std::lock_guard lock(mutex);
    Rule rule;
    rule.kind = RuleKind::Stall;
    rule.match = match;
    rule.milliseconds = milliseconds;
    rules.push_back(std::move(rule));
}

// The counter changes under the mutex so that a waiter cannot check it, miss the change and then
// sleep through the notification. Stall rules stay in place and can hold later requests.
void TrafficControl::ReleaseStalls() {
    {
        std::lock_guard lock(mutex);
        ++releaseGeneration;
    }
    released.notify_all();
}

// Removing the rules and moving the generation on happen under one lock, so no request can take a
// rule in between. The request log and the abandoned count are kept.
void TrafficControl::ClearRules() {
    {
        std::lock_guard lock(mutex);
        rules.clear();
        ++releaseGeneration;
    }
    released.notify_all();
}

void TrafficControl::Shutdown() {
    {
        std::lock_guard lock(mutex);
        // This flag is not reset, and TakeRule finds nothing once it is set, so failure rules end
        // along with stalls.
        shuttingDown = true;
        rules.clear();
    }
    released.notify_all();
}

nlohmann::json TrafficControl::Summary() const {
    std::lock_guard lock(mutex);
    nlohmann::json list = nlohmann::json::array();
    for (const Rule& rule : rules) {
        nlohmann::json entry = {{"kind", rule.kind == RuleKind::Fail ? "fail" : "stall"},
                                {"pathPrefix", rule.match.pathPrefix},
                                {"host", rule.match.host},
                                {"rangeOnly", rule.match.rangeOnly},
                                {"count", rule.match.count}};
        if (rule.kind == RuleKind::Fail) entry["status"] = rule.status;
        if (rule.milliseconds) entry["milliseconds"] = *rule.milliseconds;
        list.push_back(entry);
    }
    return {{"rules", list}, {"stalled", stalledCount}, {"abandoned", abandonedCount}};
}

// Returns a copy made under the lock, so the caller can read it while new requests are being
// recorded.
nlohmann::json TrafficControl::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

void TrafficControl::ClearRequests() {
    std::lock_guard lock(mutex);
    // Assigning an empty array rather than null keeps the log an array for readers even before the
    // next request arrives.
    requests = nlohmann::json::array();
}

std::optional<TrafficControl::Rule> TrafficControl::TakeRule(RuleKind kind, const std::string& host,
                                                             const std::string& path,
                                                             bool isRange) {
    if (shuttingDown) return std::nullopt;
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        // This is a plain text prefix: "/api" matches "/api/users" and also "/apiary", and an
        // empty prefix matches any path.
        if (rule->kind != kind ||
            path.compare(0, rule->match.pathPrefix.size(), rule->match.pathPrefix) != 0) {
            continue;
        }
        if (!rule->match.host.empty() && rule->match.host != host) continue;
        if (rule->match.rangeOnly && !isRange) continue;
        Rule taken = *rule;
        // The copy above must come first because erase destroys the rule. A count of 2 drops to 1
        // and the rule stays; the next match brings it to 0 and removes it. A count that starts at
        // zero or below is left alone, so that rule stays until the rules are cleared.
        if (rule->match.count > 0 && --rule->match.count == 0) rules.erase(rule);
        return taken;
    }
    return std::nullopt;
}

}  // namespace platformsim
