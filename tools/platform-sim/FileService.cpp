/*
 * Hands out signed, expiring download addresses and serves the files behind them. SignedAddress
 * and Verify both rely on Signature, an HMAC over method, decoded path and expiry, so the two must
 * keep using the same text and the same key. Download calls Verify before it looks at the name or
 * the disk. The lifetime set through the admin route is read when an address is made, not when it
 * is checked.
 */
#include "tools/platform-sim/FileService.h"

#include "tools/platform-sim/ApiError.h"
#include "tools/platform-sim/PngImage.h"
#include "tools/platform-sim/RandomText.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platformsim {
namespace {

// The platform's code for a refused download.
constexpr int DOWNLOAD_FORBIDDEN = 4030;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The flag tells a file that could not be opened from an empty one, as both return an empty
// string.
std::string ReadFile(const std::filesystem::path& path, bool& found) {
    std::ifstream stream(path, std::ios::binary);
    found = static_cast<bool>(stream);
    if (!found) return {};
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// Nine digits at most keep the number within 32 bits (999999999 is below 4294967295), so Download
// can convert it without overflow. Signs, blanks and dots are refused too.
bool IsDecimalId(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// A file name the media folder may hold: no separators, no dot files.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos;
}

// Suffixes are compared with case, so "a.PNG" gets the general binary type.
std::string ContentTypeFor(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        std::string text = suffix;
        return name.size() >= text.size() &&
               name.compare(name.size() - text.size(), text.size(), text) == 0;
    };
    if (endsWith(".png")) return "image/png";
    if (endsWith(".glb")) return "model/gltf-binary";
    if (endsWith(".gltf")) return "model/gltf+json";
    if (endsWith(".mp3")) return "audio/mpeg";
    if (endsWith(".wav")) return "audio/wav";
    if (endsWith(".mp4")) return "video/mp4";
    return "application/octet-stream";
}

// `path` as it goes into an address: every byte of a segment other than letters, digits and
// "-._~" percent-encoded, so an id holding "?", "#", "%" or a blank stays one path segment.
std::string EncodePath(const std::string& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: with a signed char, a byte from 0x80 up would give a negative
    // index into HEX. A blank, 0x20, becomes "%20".
    for (unsigned char character : path) {
        bool plain =
            (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
            (character >= '0' && character <= '9') || character == '/' ||
            std::string_view("-._~").find(static_cast<char>(character)) != std::string_view::npos;
        if (plain) {
            encoded += static_cast<char>(character);
        } else {
            encoded += '%';
            encoded += HEX[character >> 4];
            encoded += HEX[character & 0xF];
        }
    }
    return encoded;
}

}  // namespace

// The key is made once per object, so an address has to be verified by the same FileService that
// signed it.
FileService::FileService(std::filesystem::path dataFolder)
    : dataFolder(std::move(dataFolder)), key(RandomToken(32)) {}

std::string FileService::Signature(const std::string& path, const std::string& expires) const {
    // For example "GET", "/files/images/42.png" and "1060" on three lines. Since the expiry is
    // included, changing it in the address breaks the signature. The host is not covered.
    std::string message = "GET\n" + path + "\n" + expires;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    // Writes the high half of each byte first, so 0xA7 becomes "a7"; the 32 bytes of SHA-256 give
    // 64 characters.
    for (unsigned int index = 0; index < length; ++index) {
        text += HEX[digest[index] >> 4];
        text += HEX[digest[index] & 0xF];
    }
    return text;
}

std::string FileService::SignedAddress(const ServiceCall& call, const std::string& path) const {
    // The same host and port the request came to, so the address works wherever the hub does.
    std::string host = call.request.get_header_value("Host");
    std::string expires = std::to_string(NowSeconds() + lifetimeSeconds.load());
    // The signature covers the path as the server reads it back, decoded.
    return "https://" + host + EncodePath(path) + "?expires=" + expires +
           "&signature=" + Signature(path, expires);
}

bool FileService::Verify(const ServiceCall& call) const {
    std::string expires = call.request.get_param_value("expires");
    std::string signature = call.request.get_param_value("signature");
    // At most 18 digits always fit a signed 64-bit number, so the stoll call below cannot throw.
    if (expires.empty() || expires.size() > 18 ||
        expires.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    std::string expected = Signature(call.request.path, expires);
    // The sizes must be compared first, because CRYPTO_memcmp reads the given length from both
    // buffers. Its running time does not depend on where they differ.
    if (signature.size() != expected.size() ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        return false;
    }
    // The expiry second itself is already too late: an address made at 1000 with a lifetime of 60
    // works through 1059 and is refused at 1060.
    return std::stoll(expires) > NowSeconds();
}

void FileService::Download(ServiceCall& call) const {
    if (!Verify(call)) {
        call.Error(403, DOWNLOAD_FORBIDDEN, "the download address is not signed or has expired");
        return;
    }
    // Both routes capture the folder first and the name second; another group in their patterns
    // would shift these indexes.
    const std::string& kind = call.captures.at(0);
    const std::string& name = call.captures.at(1);
    bool found = false;
    std::string bytes;
    if (kind == "images") {
        std::string id = name.substr(0, name.size() - 4);  // the route ends in ".png"
        if (!IsDecimalId(id)) {
            call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such image");
            return;
        }
        bytes = ReadFile(dataFolder / "hub" / "images" / name, found);
        // A numeric id without a file still gets a 200 with a generated picture: "42.png" passes
        // 42 on. Missing media files get a 404 instead.
        if (!found) bytes = MakePlaceholderPng(static_cast<std::uint32_t>(std::stoul(id)));
    } else {
        // The route pattern keeps out slashes but not backslashes or a leading dot, hence this
        // test. A refused name leaves found false and ends in the same 404 as a missing file.
        if (IsPlainName(name)) bytes = ReadFile(dataFolder / "hub" / "media" / name, found);
        if (!found) {
            call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
            return;
        }
    }
    call.response.status = 200;
    call.response.set_content(bytes, ContentTypeFor(name));
}

void FileService::Register(ServiceRouter& router) {
    // The handler holds a bare this pointer, so the FileService must outlive the router; the same
    // goes for the admin server below.
    router.Add("hub", HttpMethod::Get, "/files/(images)/([^/]+\\.png)",
               [this](ServiceCall& call) { Download(call); });
    router.Add("hub", HttpMethod::Get, "/files/(media)/([^/]+)",
               [this](ServiceCall& call) { Download(call); });
}

void FileService::RegisterAdmin(httplib::Server& admin) {
    admin.Post("/files/link-lifetime",
               [this](const httplib::Request& request, httplib::Response& response) {
                   nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
                   // An empty body does not parse and is refused here, unlike in the admin routes
                   // that use ReadBody.
                   if (body.is_discarded() || !body.is_object() || !body.contains("seconds") ||
                       !body["seconds"].is_number_integer()) {
                       WriteJson(response, {{"error", "seconds must be an integer"}}, 400);
                       return;
                   }
                   // Affects addresses made from now on; those already handed out carry their own
                   // signed expiry. Zero or a negative number is accepted and yields addresses
                   // that are refused at once.
                   lifetimeSeconds = body["seconds"].get<int>();
                   WriteJson(response, {{"ok", true}});
               });
}

}  // namespace platformsim
