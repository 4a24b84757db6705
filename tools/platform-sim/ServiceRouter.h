#pragma once

#include "tools/platform-sim/SimulatorState.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace platformsim {

enum class HttpMethod { Get, Post };

// One request routed to a service: the host it came to, resolved into the environment, and the
// groups of the path pattern that matched.
struct ServiceCall {
    const httplib::Request& request;
    httplib::Response& response;
    const Environment& environment;
    std::string host;  // lower case, without the port
    std::vector<std::string> captures;
    SimulatorState& state;

    void Json(const nlohmann::json& body, int status = 200);
    void Error(int status, int code, const std::string& description);
    // The value of an "Authorization: Bearer <token>" header; empty when absent or another scheme.
    std::string BearerToken() const;
    // The user of the bearer token; answers 401 itself when there is none or it is not valid.
    std::optional<UserReference> RequireUser();
};

// The host's first label names the service ("studio", "devices", "hub", as configured); the rest
// of the host is the environment domain. Services register their routes here, one source file
// per service area, and a single catch-all route on the https server dispatches to them.
class ServiceRouter {
public:
    using Handler = std::function<void(ServiceCall&)>;
    // Sees each request, body read, before routing; true when it has answered it itself.
    using Interceptor = std::function<bool(const httplib::Request&, httplib::Response&)>;

    explicit ServiceRouter(SimulatorState& state);

    // Adds a route for `service` (a key of the data's service labels); `pathPattern` is an
    // ECMAScript regular expression matched against the whole path, without the query.
    void Add(const std::string& service, HttpMethod method, const std::string& pathPattern,
             Handler handler);

    void SetInterceptor(Interceptor interceptor);

    // Routes every GET and POST of `server` through this router.
    void Install(httplib::Server& server);

    void Dispatch(HttpMethod method, const httplib::Request& request,
                  httplib::Response& response) const;

private:
    struct Route {
        std::string service;
        HttpMethod method;
        std::regex pattern;
        Handler handler;
    };

    SimulatorState& state;
    std::vector<Route> routes;
    Interceptor interceptor;
};

}  // namespace platformsim
