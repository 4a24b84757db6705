/*
 * Tries two backend calls by hand and tells the result through the log alone. Start launches
 * StartRoutines, which sets the handoff request going and, after the delay, the listing search,
 * without waiting for either to finish. Both requests go through the local Get helper, which
 * decides whether the bearer header is sent, and both stop early on a bad host name, a failed
 * request or an answer that is not a JSON object.
 */
#include "src/signin/launcher/TestHandoff.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/HubLookup.h"
#include "src/signin/connection/SecretRedaction.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Json.h"

namespace {

// The error lines of a failed request; the answer body is redacted.
void LogFailure(const engine::net::HttpResponse& response) {
    using engine::net::HttpOutcome;
    engine::log::Error(std::string(response.outcome == HttpOutcome::ProtocolError ? ": HTTP Error: "
                                                                                  : ": Error: ") +
                       response.error);
    engine::log::Error(": HTTP Error: " + RedactSecrets(response.text));
}

// A GET of `url`, with the bearer header when asked.
engine::Routine<engine::net::HttpResponse> Get(std::string url, bool bearer) {
    // HubLookup sends the request that carries the token; the path below builds a plain request
    // with no authorization header and waits on the shared client itself.
    if (bearer) co_return co_await HubLookup::BearerGet(std::move(url));
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Get(std::move(url)));
    co_await operation;
    co_return operation.Response();
}

}  // namespace

void TestHandoff::Start() {
    StartRoutine(StartRoutines());
}

engine::Routine<> TestHandoff::StartRoutines() {
    // The search starts after the delay whatever the handoff request has done by then.
    StartRoutine(Handoff());
    // Handoff was started as its own routine and not awaited, so these seconds count from its
    // start and not from its answer.
    co_await engine::WaitForSeconds{SEARCH_DELAY_SECONDS};
    StartRoutine(GetHubListings());
}

engine::Routine<> TestHandoff::Handoff() {
    const std::string& signedIn = Communications::Connection::env;
    // With testDomain empty, domain equals the signed-in one, so sameHost below is true and the
    // bearer goes along.
    const std::string domain = testDomain.empty() ? signedIn : testDomain;
    auto base = StudioAddress::BaseUrl(domain);
    if (!base) {
        engine::log::Error(": Error: the test domain " + domain + " is not a host name");
        co_return;
    }
    std::string address = *base + "/orvel2-api/device/handoff/start?appId=" + TEST_APP_ID;
    engine::log::Info("REQUEST: " + address);
    // The user's token is for the signed-in environment only.
    bool sameHost = engine::ToLowerAscii(domain) == engine::ToLowerAscii(signedIn);
    engine::net::HttpResponse response = co_await Get(address, sameHost);
    if (!response.Succeeded()) {
        LogFailure(response);
        co_return;
    }
    auto answer = engine::net::ParseJson(response.text);
    if (!answer || !answer->is_object()) {
        engine::log::Error(": Error: the handoff answer is not a JSON object");
        co_return;
    }
    // The answer carries a handoff code: it never goes to the log.
    engine::log::Info("The test handoff start succeeded");
}

engine::Routine<> TestHandoff::GetHubListings() {
    // The search ignores testDomain and builds its address from the signed-in environment, which
    // is why it can ask for the bearer header unconditionally.
    auto base = StudioAddress::HubBaseUrl(Communications::Connection::env);
    if (!base) {
        engine::log::Error(": Error: the environment domain is not a host name");
        co_return;
    }
    std::string address = *base +
                          "/orvel2-api/listings/search?kelbOriginId=1&includeOrganizations=true&"
                          "includeTags=true&searchTerm=&filterText=&page=1&limit=16&sort=" +
                          "chronological%20desc" + "&showSandboxListings=false";
    engine::log::Info(address);
    engine::net::HttpResponse response = co_await Get(address, true);
    if (!response.Succeeded()) {
        LogFailure(response);
        co_return;
    }
    auto answer = engine::net::ParseJson(response.text);
    if (!answer || !answer->is_object()) {
        engine::log::Error(": Error: the search answer is not a JSON object");
        co_return;
    }
    // Unlike the handoff answer, the search answer is logged in full, but only after redaction.
    engine::log::Info(RedactSecrets(answer->dump()));
}
