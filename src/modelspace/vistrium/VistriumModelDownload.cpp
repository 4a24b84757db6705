/*
 * Decides where a model's file comes from and where it is cached. An address is parsed and judged
 * by its host or by its path's extension, the hub is asked for a download address through
 * HubRequests, and the cache path is worked out as the cache is trimmed. The functions share no
 * state; each answers from its arguments, with an empty or failed result when it cannot.
 */
#include "src/modelspace/vistrium/VistriumModelDownload.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/requests/HubRequests.h"

#include "engine/core/Log.h"
#include "engine/net/Url.h"
#include "engine/platform/FileCache.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool VistriumModelDownload::IsTrustedDirectUrl(const std::string& directURL,
                                               const std::string& env) {
    auto url = engine::net::ParseHttpUrl(directURL);
    if (!url || url->scheme != "https" || env.empty()) return false;
    std::string domain = Lower(env);
    if (url->host == domain) return true;
    // The dot in front of the domain keeps a longer name from passing as a subdomain. With env
    // "site.test" (9 characters), "eu.site.test" is compared from 12 - 9 - 1 = 2 and matches
    // ".site.test", while "mysite.test" is compared from 1, gives "ysite.test" and is refused.
    return url->host.size() > domain.size() + 1 &&
           url->host.compare(url->host.size() - domain.size() - 1, std::string::npos,
                             "." + domain) == 0;
}

engine::Result<std::string> VistriumModelDownload::ModelType(const std::string& link) {
    std::string type = UI_HubListings_V2::GetVistriumModelType(link);
    if (type != "NULL") return type;
    std::optional<engine::net::HttpUrl> url = engine::net::ParseHttpUrl(link);
    if (!url) return engine::Failure("its address is not an http(s) address");
    std::string path = url->target.substr(0, url->target.find('?'));
    // The dot is looked for in the last path segment only: "/v1.2/model" gives "model", which has
    // no extension. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    std::string::size_type dot = name.rfind('.');
    std::string reason = dot == std::string::npos ? "its address has no extension (.glb or .gltf)"
                                                  : "its address ends in \"" + name.substr(dot) +
                                                        "\", not .glb or .gltf";
    return engine::Failure(reason + ": " + url->scheme + "://" + url->Authority() + path);
}

engine::Routine<std::optional<std::string>> VistriumModelDownload::FetchModelUrlAsync(
    std::optional<std::string> address) {
    co_return co_await HubRequests::DownloadUrl(std::move(address));
}

std::optional<std::filesystem::path> VistriumModelDownload::GetFilePath(
    const std::filesystem::path& folder, const std::string& modelID, const std::string& extension) {
    std::optional<std::filesystem::path> path =
        engine::platform::FileCache::CachePath(folder, modelID, extension);
    if (!path) return std::nullopt;
    // The file about to be used is named to Trim so that it is kept. A failed trim is only logged,
    // and the path is still returned.
    engine::Status trimmed =
        engine::platform::FileCache::Trim(folder, modelID + extension, MAXCACHEBYTES);
    if (!trimmed) engine::log::Error("Could not manage model cache: " + trimmed.ErrorText());
    return path;
}
