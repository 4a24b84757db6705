/*
 * Turns plain HTTP requests into calls on the shared SimulatorState and TrafficControl objects and
 * answers in JSON. A route that takes a body runs ReadBody first and, for fault rules, ReadMatch
 * next; both write the 400 answer themselves and return false, so the handler just returns. Text
 * fields go through TextField, which never reports an error. Refusals go out as an object with a
 * single error text, a different shape from the numbered body that ErrorBody builds.
 */
#include "tools/platform-sim/AdminService.h"

#include "tools/platform-sim/ApiError.h"
#include "tools/platform-sim/SimulatorState.h"
#include "tools/platform-sim/TrafficControl.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace platformsim {
namespace {

// The status comes before the body here, while WriteJson takes the body first and defaults the
// status to 200.
void Answer(httplib::Response& response, int status, const nlohmann::json& body) {
    WriteJson(response, body, status);
}

void Refuse(httplib::Response& response, int status, const std::string& reason) {
    Answer(response, status, {{"error", reason}});
}

// Parses the request's JSON object; an empty body counts as {}. Answers 400 itself on failure.
bool ReadBody(const httplib::Request& request, httplib::Response& response, nlohmann::json& body) {
    if (request.body.empty()) {
        body = nlohmann::json::object();
        return true;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value. Requiring an
    // object keeps the later helpers valid, since value() throws on an array or a number.
    body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        Refuse(response, 400, "the body is not a JSON object");
        return false;
    }
    return true;
}

// Gives an empty string both for a missing field and for one of another type, so callers cannot
// tell them apart: {"pin": 1234} reads as empty, while {"pin": "1234"} reads as 1234.
std::string TextField(const nlohmann::json& body, const char* name) {
    auto found = body.find(name);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool ReadMatch(const nlohmann::json& body, httplib::Response& response,
               TrafficControl::Match& match) {
    match.pathPrefix = TextField(body, "pathPrefix");
    match.host = TextField(body, "host");
    // A missing count becomes 1. Zero is refused below, so a match accepted here holds either a
    // positive or a negative count.
    match.count = body.value("count", 1);
    auto rangeOnly = body.find("rangeOnly");
    // The type test comes before get so that a value such as "yes" or 1 counts as false and does
    // not throw.
    match.rangeOnly = rangeOnly != body.end() && rangeOnly->is_boolean() && rangeOnly->get<bool>();
    if (match.pathPrefix.empty() || match.pathPrefix.front() != '/') {
        Refuse(response, 400, "pathPrefix must start with /");
        return false;
    }
    if (match.count == 0) {
        Refuse(response, 400, "count must not be 0 (negative means every request)");
        return false;
    }
    return true;
}

const char* ApproveReason(ApproveStatus status) {
    switch (status) {
        case ApproveStatus::Approved:
            return "approved";
        case ApproveStatus::UnknownCode:
            return "unknown user code";
        case ApproveStatus::UnknownUser:
            return "unknown user in the code's environment";
        case ApproveStatus::AlreadyApproved:
            return "the code was already approved";
        case ApproveStatus::Expired:
            return "the code has expired";
    }
    // Reached just for a value outside the listed ones; leaving out a default label lets a
    // compiler with switch warnings point at a newly added status.
    return "unknown";
}

}  // namespace

void AdminService::Register(httplib::Server& server, SimulatorState& state,
                            TrafficControl& traffic) {
    using httplib::Request;
    using httplib::Response;

    server.Get("/health", [](const Request&, Response& response) {
        Answer(response, 200, {{"ok", true}});
    });

    server.Get("/device-codes", [&state](const Request&, Response& response) {
        Answer(response, 200, state.DeviceCodesSummary());
    });

    server.Post("/device-codes/approve", [&state](const Request& request, Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        LaunchApp app{TextField(body, "appId"), TextField(body, "listingId"),
                      TextField(body, "packageName")};
        ApproveStatus status =
            state.ApproveUserCode(TextField(body, "environment"), TextField(body, "userCode"),
                                  TextField(body, "user"), app);
        if (status == ApproveStatus::Approved) {
            Answer(response, 200, {{"ok", true}});
        } else {
            // A code that does not exist gives 404; the other refusals, an unknown user included,
            // give 409.
            Refuse(response, status == ApproveStatus::UnknownCode ? 404 : 409,
                   ApproveReason(status));
        }
    });

    server.Post("/faults/fail", [&traffic](const Request& request, Response& response) {
        nlohmann::json body;
        TrafficControl::Match match;
        if (!ReadBody(request, response, body) || !ReadMatch(body, response, match)) return;
        int status = body.value("status", 500);
        if (status < 100 || status > 599) {
            Refuse(response, 400, "status must be an HTTP status");
            return;
        }
        std::string contentType = TextField(body, "contentType");
        traffic.AddFailure(match, status, TextField(body, "body"),
                           contentType.empty() ? "application/json" : contentType,
                           TextField(body, "contentEncoding"));
        Answer(response, 200, {{"ok", true}});
    });

    server.Post("/faults/stall", [&traffic](const Request& request, Response& response) {
        nlohmann::json body;
        TrafficControl::Match match;
        if (!ReadBody(request, response, body) || !ReadMatch(body, response, match)) return;
        // Stays empty when the field is missing or not an integer, so 2.5 or "100" registers a
        // stall without a duration and is not an error. Zero is accepted and is distinct from no
        // value.
        std::optional<int> milliseconds;
        // contains() has to come first because operator[] on a non-const object inserts a null for
        // a missing key.
        if (body.contains("milliseconds") && body["milliseconds"].is_number_integer()) {
            milliseconds = body["milliseconds"].get<int>();
            if (*milliseconds < 0) {
                Refuse(response, 400, "milliseconds must not be negative");
                return;
            }
        }
        traffic.AddStall(match, milliseconds);
        Answer(response, 200, {{"ok", true}});
    });

    server.Post("/faults/release", [&traffic](const Request&, Response& response) {
        traffic.ReleaseStalls();
        Answer(response, 200, {{"ok", true}});
    });

    server.Get("/faults", [&traffic](const Request&, Response& response) {
        Answer(response, 200, traffic.Summary());
    });

    server.Delete("/faults", [&traffic](const Request&, Response& response) {
        traffic.ClearRules();
        Answer(response, 200, {{"ok", true}});
    });

    server.Get("/requests", [&traffic](const Request&, Response& response) {
        Answer(response, 200, traffic.Requests());
    });

    server.Delete("/requests", [&traffic](const Request&, Response& response) {
        traffic.ClearRequests();
        Answer(response, 200, {{"ok", true}});
    });

    server.Post("/users/pin", [&state](const Request& request, Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        if (!state.SetPin(TextField(body, "environment"), TextField(body, "user"),
                          TextField(body, "pin"))) {
            Refuse(response, 404, "unknown user in that environment");
            return;
        }
        Answer(response, 200, {{"ok", true}});
    });

    server.Post("/settings/error-code-style", [&state](const Request& request, Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        std::string style = TextField(body, "style");
        // The comparison is exact, so "Number" or a missing style ends in the 400 and the current
        // style stays as it was.
        if (style == "number") {
            state.SetErrorCodeStyle(ErrorCodeStyle::Number);
        } else if (style == "text") {
            state.SetErrorCodeStyle(ErrorCodeStyle::Text);
        } else {
            Refuse(response, 400, "style must be \"text\" or \"number\"");
            return;
        }
        Answer(response, 200, {{"ok", true}});
    });
}

}  // namespace platformsim
