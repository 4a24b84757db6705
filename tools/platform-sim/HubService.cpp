#include "tools/platform-sim/HubService.h"

#include <httplib.h>

#include "tools/platform-sim/ApiError.h"

namespace platformsim {
namespace {

bool IsDecimalId(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The user of the call's bearer token; answers 401 itself when there is none or it is invalid.
std::optional<UserReference> RequireUser(ServiceCall& call) {
    std::string token = call.BearerToken();
    if (token.empty()) {
        call.Error(401, error_code::AUTHORIZATION_MISSING_FROM_REQUEST,
                   "the request carries no bearer token");
        return std::nullopt;
    }
    std::optional<UserReference> user =
        call.state.UserForAccessToken(call.environment.domain, token);
    if (!user) {
        call.Error(401, error_code::AUTHORIZATION_TOKEN_INVALID, "the access token is not valid");
    }
    return user;
}

}  // namespace

HubService::HubService(FileService& files) : files(files) {}

void HubService::Register(ServiceRouter& router) {
    router.Add("hub", HttpMethod::Get, "/orvel2-api/media/image/imageURL/([^/]*)",
               [this](ServiceCall& call) { ImageUrl(call); });
}

void HubService::ImageUrl(ServiceCall& call) const {
    if (!RequireUser(call)) return;
    const std::string& id = call.captures.at(0);
    if (!IsDecimalId(id)) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such image");
        return;
    }
    if (std::stol(id) >= NULL_URL_IMAGES_FROM) {
        call.Json({{"url", nullptr}});
        return;
    }
    // A leading zero names the same picture; the address uses the plain number.
    std::string path = "/files/images/" + std::to_string(std::stol(id)) + ".png";
    call.Json({{"url", files.SignedAddress(call, path)}});
}

}  // namespace platformsim
