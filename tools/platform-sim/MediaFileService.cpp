/*
 * Hands out the generated audio and video in two steps: a caller with a token asks for the address
 * of a file id, then downloads from that address, where the signature stands in for the token. The
 * route pattern is built from the ids in MediaFiles, so ids of other files are left to other
 * routes.
 */
#include "tools/platform-sim/MediaFileService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

namespace platformsim {
namespace {

// Goes out in the error body beside HTTP status 403.
constexpr int DOWNLOAD_FORBIDDEN = 4030;

}  // namespace

// Both arguments are kept as references, and the registered handlers keep `this`, so all three
// have to outlive the router's use of them.
MediaFileService::MediaFileService(const MediaFiles& files, const FileService& signer)
    : files(files), signer(signer) {}

void MediaFileService::Register(ServiceRouter& router) {
    std::string ids;
    for (const MediaFiles::Entry& entry : files.Entries()) {
        // File ids are the catalogue's "F-<number>": nothing in them needs escaping.
        ids += (ids.empty() ? "" : "|") + entry.fileId;
    }
    // With no ids the pattern's group would be empty, so neither route is added.
    if (ids.empty()) return;
    router.Add("hub", HttpMethod::Get, "/orvel2-api/media/file/downloadUrl/(" + ids + ")",
               [this](ServiceCall& call) { DownloadUrl(call); });
    // The name is captured in two parts, the extension with its dot: "F-12.mp3" gives "F-12" and
    // ".mp3".
    router.Add("hub", HttpMethod::Get, "/files/av/([A-Za-z0-9_-]+)(\\.[a-z0-9]+)",
               [this](ServiceCall& call) { Download(call); });
}

void MediaFileService::DownloadUrl(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    // Needs no null test: the route captures only ids taken from the same entries.
    const MediaFiles::Entry* entry = files.Find(call.captures.at(0));
    call.Json({{"downloadUrl",
                signer.SignedAddress(call, "/files/av/" + entry->fileId + entry->extension)}});
}

void MediaFileService::Download(ServiceCall& call) const {
    if (!signer.Verify(call)) {
        call.Error(403, DOWNLOAD_FORBIDDEN, "the download address is not signed or has expired");
        return;
    }
    const MediaFiles::Entry* entry = files.Find(call.captures.at(0));
    std::ifstream stream;
    if (entry && entry->extension == call.captures.at(1))
        stream.open(files.PathOf(*entry), std::ios::binary);
    if (!stream) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    // The server cuts the answer to the asked range and adds its Content-Range.
    call.response.status = call.request.ranges.empty() ? 200 : 206;
    call.response.set_content(bytes.str(), entry->contentType);
}

}  // namespace platformsim
