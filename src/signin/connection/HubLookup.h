#pragma once

#include "engine/core/Routine.h"
#include "engine/net/HttpResponse.h"

#include <optional>
#include <string>

// The hub calls that sign-in and the hub share: a GET with the bearer header of
// Communications::Connection::AccessToken, and the lookups that turn an id into the signed address
// of its file. Await them from the routine of the component the answer is for: stopping that
// routine aborts the request.
namespace HubLookup {

// A GET of `url` with the bearer header. A missing address gives a connection error ("Invalid
// address") without sending anything.
engine::Routine<engine::net::HttpResponse> BearerGet(std::optional<std::string> url);

// The text member `member` of a JSON object answer ("url", "downloadUrl"): none, with
// "JSON Parse Error: " + message logged, when the body is not such an object; "" for null.
std::optional<std::string> ReadAddress(const std::string& body, const char* member);

// Asks `lookup` for an address and reads its `member`: none, with "WebRequest Error: " + error or
// "JSON Parse Error: " + message logged, when that fails. The address is signed: never log it.
engine::Routine<std::optional<std::string>> LookUpAddress(std::optional<std::string> lookup,
                                                          const char* member);

// "/orvel2-api/media/image/imageURL/" + id over the hub base URL of the signed-in environment;
// none for an invalid domain or an id of "." or "..".
std::optional<std::string> ImageUrlAddress(const std::string& imageId);
// The signed address of image `imageId`.
engine::Routine<std::optional<std::string>> ImageUrl(std::string imageId);

}  // namespace HubLookup
