/*
 * Receives the server's GET and POST requests and finds the handler for each from its host and
 * path. The interceptor comes first, then the host is split into a service label and an
 * environment domain, and then the routes are tried in the order they were added. A handler gets a
 * ServiceCall, through which it checks the user and writes its answer. Routes and the interceptor
 * are read without a lock while httplib serves on several threads, so both must be set before the
 * server listens.
 */
#include "tools/platform-sim/ServiceRouter.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace platformsim {
namespace {

// Lower-cases the host so lookups ignore case: "Studio.Example.test:8443" becomes
// "studio.example.test". A bracketed IPv6 address is returned with its port, as its own colons
// make the cut ambiguous.
std::string HostWithoutPort(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char character) { return std::tolower(character); });
    std::size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.resize(colon);
    return host;
}

}  // namespace

void ServiceCall::Json(const nlohmann::json& body, int status) {
    WriteJson(response, body, status);
}

void ServiceCall::Error(int status, int code, const std::string& description) {
    WriteError(response, status, code, description, state.GetErrorCodeStyle());
}

std::string ServiceCall::BearerToken() const {
    static const std::string PREFIX = "Bearer ";
    std::string value = request.get_header_value("Authorization");
    // The scheme is compared exactly, including case and the one space, and a mismatch reads as no
    // token.
    if (value.compare(0, PREFIX.size(), PREFIX) != 0) return {};
    return value.substr(PREFIX.size());
}

// When this returns none the response is already written, so the caller must simply return.
std::optional<UserReference> ServiceCall::RequireUser() {
    std::string token = BearerToken();
    if (token.empty()) {
        Error(401, error_code::AUTHORIZATION_MISSING_FROM_REQUEST,
              "the request carries no bearer token");
        return std::nullopt;
    }
    // The lookup takes the domain the request's host resolved to, so the token is checked against
    // that environment.
    std::optional<UserReference> user = state.UserForAccessToken(environment.domain, token);
    if (!user) Error(401, error_code::AUTHORIZATION_TOKEN_INVALID, "the access token is not valid");
    return user;
}

ServiceRouter::ServiceRouter(SimulatorState& state) : state(state) {}

void ServiceRouter::Add(const std::string& service, HttpMethod method,
                        const std::string& pathPattern, Handler handler) {
    // The pattern is compiled here once, so a malformed one throws at registration and not during
    // a request.
    routes.push_back({service, method, std::regex(pathPattern), std::move(handler)});
}

void ServiceRouter::SetInterceptor(Interceptor interceptor) {
    this->interceptor = std::move(interceptor);
}

// The server's handlers capture this, so the router must outlive the server's use of them.
void ServiceRouter::Install(httplib::Server& server) {
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(HttpMethod::Get, request, response);
    });
    server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(HttpMethod::Post, request, response);
    });
}

void ServiceRouter::Dispatch(HttpMethod method, const httplib::Request& request,
                             httplib::Response& response) const {
    if (interceptor && interceptor(request, response)) return;
    ErrorCodeStyle style = state.GetErrorCodeStyle();
    std::string host = HostWithoutPort(request.get_header_value("Host"));
    std::size_t dot = host.find('.');
    // "studio.example.test" is looked up as "example.test"; a host without a dot has no domain and
    // gets the 404 below.
    const Environment* environment =
        dot == std::string::npos ? nullptr : state.Data().FindEnvironment(host.substr(dot + 1));
    if (environment == nullptr) {
        WriteError(response, 404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND,
                   "no environment answers at this host", style);
        return;
    }
    std::string label = host.substr(0, dot);
    const auto& labels = state.Data().serviceLabels;
    // The map runs from service key to label, so the label is searched for by value; routes are
    // then compared by key.
    auto service = std::find_if(labels.begin(), labels.end(),
                                [&](const auto& entry) { return entry.second == label; });
    if (service == labels.end()) {
        WriteError(response, 404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND,
                   "no service answers at this host", style);
        return;
    }
    for (const Route& route : routes) {
        std::smatch match;
        // The first match wins, so a specific pattern must be added before a broader one that also
        // covers its paths. The cheap comparisons run before the regular expression.
        if (route.service != service->first || route.method != method ||
            !std::regex_match(request.path, match, route.pattern)) {
            continue;
        }
        ServiceCall call{request, response, *environment, host, {}, state};
        // Group 0 is the whole path, so captures start at 1. An optional group that took no part
        // adds an empty string, which keeps later positions fixed.
        for (std::size_t group = 1; group < match.size(); ++group) {
            call.captures.push_back(match[group].str());
        }
        route.handler(call);
        return;
    }
    // A known path asked for with the other method also ends here, as 404.
    WriteError(response, 404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such endpoint",
               style);
}

}  // namespace platformsim
