#pragma once

#include "tools/platform-sim/FileService.h"
#include "tools/platform-sim/MediaFiles.h"
#include "tools/platform-sim/ServiceRouter.h"

namespace platformsim {

// The hub's download addresses of the generated audio and video files and the downloads behind
// them. For such a file id, "GET /orvel2-api/media/file/downloadUrl/<fileId>" (bearer token
// required, "?expires=3600" or not) answers a signed, expiring address of
// "/files/av/<fileId><extension>", so the address names the file's type. Downloads need no
// token and honour a "Range" header (206 with "Content-Range"). Register before the hub's own
// routes.
class MediaFileService {
public:
    MediaFileService(const MediaFiles& files, const FileService& signer);

    void Register(ServiceRouter& router);

private:
    void DownloadUrl(ServiceCall& call) const;
    void Download(ServiceCall& call) const;

    const MediaFiles& files;
    const FileService& signer;
};

}  // namespace platformsim
