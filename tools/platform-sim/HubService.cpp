/*
 * Answers the hub's search, permission, image address and file address calls. Each handler stops
 * if RequireUser fails, checks the text taken from the address, and then passes the work on: the
 * catalogue supplies listings and permissions, and the file service signs download addresses. No
 * file is read here; a client gets an address and fetches the content with a second call. The
 * catalogue, the file service and this object must outlive the registered routes.
 */
#include "tools/platform-sim/HubService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

namespace platformsim {
namespace {

// Nine digits fit a long even where it has 32 bits, so the stol calls in ImageUrl cannot throw.
bool IsDecimalId(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

HubService::HubService(FileService& files, const HubCatalog& catalog)
    : files(files), catalog(catalog) {}

void HubService::Register(ServiceRouter& router) {
    router.Add("hub", HttpMethod::Get, "/orvel2-api/media/image/imageURL/([^/]*)",
               [this](ServiceCall& call) { ImageUrl(call); });
    router.Add("hub", HttpMethod::Get, "/orvel2-api/listings/search",
               [this](ServiceCall& call) { Search(call); });
    router.Add("hub", HttpMethod::Get,
               "/orvel2-api/permissions/asset/([^/]*)/studioGroup/([^/]*)/origin/1",
               [this](ServiceCall& call) { Permissions(call); });
    router.Add("hub", HttpMethod::Get, "/orvel2-api/media/file/downloadUrl/([^/]*)",
               [this](ServiceCall& call) { DownloadUrl(call); });
}

void HubService::Search(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    const httplib::Request& request = call.request;
    // Returns false for missing, signed or overlong text and leaves the output untouched. Six
    // digits at most keep stoi in range.
    auto number = [&](const char* name, int& out) {
        std::string text = request.get_param_value(name);
        if (text.empty() || text.size() > 6 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(text);
        return true;
    };
    HubCatalog::Query query;
    query.listingType = request.get_param_value("listingType");
    query.sort = request.get_param_value("sort");
    query.showSandbox = request.get_param_value("showSandboxListings") == "true";
    // Zero passes the digit test, so the lower bound is checked separately, after both numbers
    // have been read. Search can then rely on a page and limit of at least 1.
    if (request.get_param_value("kelbOriginId") != "1" || !number("page", query.page) ||
        !number("limit", query.limit) || query.page < 1 || query.limit < 1) {
        call.Error(400, error_code::PARAMETER_MISSING_FROM_REQUEST,
                   "kelbOriginId, page and limit are required");
        return;
    }
    std::optional<std::vector<nlohmann::json>> page = catalog.Search(query);
    // Only the sort can make Search return nothing; a missing sort counts as unknown. A search
    // without matches still succeeds, with an empty "listings".
    if (!page) {
        call.Error(400, error_code::GENERIC_BAD_REQUEST, "unknown sort");
        return;
    }
    call.Json({{"listings", *page}, {"page", query.page}, {"limit", query.limit}});
}

void HubService::Permissions(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    std::optional<nlohmann::json> permissions = catalog.Permissions(call.captures.at(0));
    if (!permissions) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such asset");
        return;
    }
    call.Json(*permissions);
}

void HubService::DownloadUrl(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    const std::string& fileId = call.captures.at(0);
    // Keeps the id a single name below "/files/media/": separators, an empty name and a leading
    // dot, as in "..", are refused.
    bool plain = !fileId.empty() && fileId.find_first_of("/\\") == std::string::npos &&
                 fileId.front() != '.';
    if (!plain) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    // Whether the file exists is not checked at this point; a well-formed name gets a signed
    // address.
    call.Json({{"downloadUrl", files.SignedAddress(call, "/files/media/" + fileId)}});
}

void HubService::ImageUrl(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    const std::string& id = call.captures.at(0);
    if (!IsDecimalId(id)) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such image");
        return;
    }
    // Compares the number and not the text, so leading zeros do not matter. Ids from this limit up
    // succeed with a null "url" instead of a 404, a case that clients have to handle.
    if (std::stol(id) >= NULL_URL_IMAGES_FROM) {
        call.Json({{"url", nullptr}});
        return;
    }
    // A leading zero names the same picture; the address uses the plain number.
    std::string path = "/files/images/" + std::to_string(std::stol(id)) + ".png";
    call.Json({{"url", files.SignedAddress(call, path)}});
}

}  // namespace platformsim
