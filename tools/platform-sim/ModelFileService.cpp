#include "tools/platform-sim/ModelFileService.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tools/platform-sim/ApiError.h"
#include "tools/platform-sim/RandomText.h"

namespace platformsim {
namespace {

constexpr int DOWNLOAD_FORBIDDEN = 4030;
constexpr const char* PREVIEW_MODEL = "vistrium-cube-050";

bool IsPreviewFileId(const std::string& fileId) {
    return fileId.size() > 3 && fileId.rfind("PF-", 0) == 0 &&
           fileId.find_first_not_of("0123456789", 3) == std::string::npos;
}

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ModelFileService::ModelFileService(const ModelFiles& files) : files(files), key(RandomToken(32)) {}

void ModelFileService::Register(ServiceRouter& router) {
    router.Add("hub", HttpMethod::Get, "/orvel2-api/media/file/downloadUrl/(vistrium-[A-Za-z0-9_-]+|PF-[0-9]+)",
               [this](ServiceCall& call) { DownloadUrl(call); });
    router.Add("hub", HttpMethod::Get, "/files/models/([^/]+)", [this](ServiceCall& call) { Download(call); });
}

std::string ModelFileService::Signature(const std::string& path, const std::string& expires) const {
    std::string message = "GET\n" + path + "\n" + expires;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned int index = 0; index < length; ++index) {
        text += HEX[digest[index] >> 4];
        text += HEX[digest[index] & 0xF];
    }
    return text;
}

bool ModelFileService::Verify(const ServiceCall& call) const {
    std::string expires = call.request.get_param_value("expires");
    std::string signature = call.request.get_param_value("signature");
    if (expires.empty() || expires.size() > 18 || expires.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    std::string expected = Signature(call.request.path, expires);
    if (signature.size() != expected.size() ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        return false;
    }
    return std::stoll(expires) > NowSeconds();
}

void ModelFileService::DownloadUrl(ServiceCall& call) const {
    std::string token = call.BearerToken();
    if (token.empty()) {
        call.Error(401, error_code::AUTHORIZATION_MISSING_FROM_REQUEST, "the request carries no bearer token");
        return;
    }
    if (!call.state.UserForAccessToken(call.environment.domain, token)) {
        call.Error(401, error_code::AUTHORIZATION_TOKEN_INVALID, "the access token is not valid");
        return;
    }
    const std::string& fileId = call.captures.at(0);
    const ModelFiles::Entry* entry = EntryFor(fileId);
    if (!entry) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    std::string path = "/files/models/" + fileId + entry->extension;
    std::string expires = std::to_string(NowSeconds() + LINK_LIFETIME_SECONDS);
    call.Json({{"downloadUrl", "https://" + call.request.get_header_value("Host") + path + "?expires=" + expires +
                                   "&signature=" + Signature(path, expires)}});
}

void ModelFileService::Download(ServiceCall& call) const {
    if (!Verify(call)) {
        call.Error(403, DOWNLOAD_FORBIDDEN, "the download address is not signed or has expired");
        return;
    }
    const std::string& name = call.captures.at(0);
    std::optional<std::filesystem::path> path = files.PathOf(name);
    std::string::size_type dot = name.rfind('.');
    if (!path && dot != std::string::npos && IsPreviewFileId(name.substr(0, dot))) {
        const ModelFiles::Entry* entry = EntryFor(name.substr(0, dot));
        if (entry && name.substr(dot) == entry->extension) path = files.PathOf(entry->fileId + entry->extension);
    }
    std::ifstream stream;
    if (path) stream.open(*path, std::ios::binary);
    if (!stream) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    bool binary = path->extension() == ".glb";
    call.response.status = 200;
    call.response.set_content(bytes.str(), binary ? "model/gltf-binary" : "model/gltf+json");
}

const ModelFiles::Entry* ModelFileService::EntryFor(const std::string& fileId) const {
    if (IsPreviewFileId(fileId)) return files.Find(PREVIEW_MODEL);
    return files.Find(fileId);
}

}  // namespace platformsim
