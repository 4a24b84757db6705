/*
 * Turns an image id into the signed address of its file with one authorised GET. ImageUrl forms
 * the lookup address, LookUpAddress sends it through BearerGet, and ReadAddress takes the text
 * member out of the body. A missing address is not handled apart: it becomes an unsent response,
 * which LookUpAddress logs and returns as none like other request errors.
 */
#include "src/signin/connection/HubLookup.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Url.h"

#include <nlohmann/json.hpp>

namespace HubLookup {

engine::Routine<engine::net::HttpResponse> BearerGet(std::optional<std::string> url) {
    if (!url) co_return engine::net::HttpResponse::NotSent();
    auto request = engine::net::HttpRequest::Get(*url);
    // The token is copied into the header here, so a later sign-in does not alter a request
    // already built.
    request.headers.push_back(
        {"Authorization", "Bearer " + Communications::Connection::AccessToken});
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(std::move(request));
    co_await operation;
    co_return operation.Response();
}

std::optional<std::string> ReadAddress(const std::string& body, const char* member) {
    // The last argument turns exceptions off: a malformed body gives a discarded value, tested
    // below, instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::log::Error("JSON Parse Error: the answer is not a JSON object");
        return std::nullopt;
    }
    auto found = parsed.find(member);
    if (found == parsed.end()) {
        engine::log::Error(std::string("JSON Parse Error: the answer has no \"") + member + "\"");
        return std::nullopt;
    }
    // Null gives an empty string and no log entry, so a caller must tell "" apart from none.
    if (found->is_null()) return std::string();
    if (!found->is_string()) {
        engine::log::Error(std::string("JSON Parse Error: \"") + member + "\" is not text");
        return std::nullopt;
    }
    return found->get<std::string>();
}

engine::Routine<std::optional<std::string>> LookUpAddress(std::optional<std::string> lookup,
                                                          const char* member) {
    engine::net::HttpResponse answer = co_await BearerGet(std::move(lookup));
    if (!answer.Succeeded()) {
        engine::log::Error("WebRequest Error: " + answer.error);
        co_return std::nullopt;
    }
    co_return ReadAddress(answer.text, member);
}

std::optional<std::string> ImageUrlAddress(const std::string& imageId) {
    // Dots are unreserved in URLs, so encoding leaves these two ids as they are, and as a path
    // segment ".." would lead to the parent path instead of an image.
    if (imageId == "." || imageId == "..") return std::nullopt;
    auto base = StudioAddress::HubBaseUrl(Communications::Connection::env);
    if (!base) return std::nullopt;
    return *base + "/orvel2-api/media/image/imageURL/" + engine::net::PercentEncode(imageId);
}

// This is a plain function that returns the routine of LookUpAddress; the address is formed before
// that call, so imageId need not outlive it.
engine::Routine<std::optional<std::string>> ImageUrl(std::string imageId) {
    return LookUpAddress(ImageUrlAddress(imageId), "url");
}

}  // namespace HubLookup
