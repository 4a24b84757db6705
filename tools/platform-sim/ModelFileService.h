#pragma once

#include "tools/platform-sim/FileService.h"
#include "tools/platform-sim/ModelFiles.h"
#include "tools/platform-sim/ServiceRouter.h"

#include <string>

namespace platformsim {

// The hub's download addresses of the generated model files and the downloads behind them. For a
// model's file id, "GET /orvel2-api/media/file/downloadUrl/<fileId>" (bearer token required)
// answers a signed, expiring address of "/files/models/<fileId><extension>", so the address
// names the file's type; the download needs no token. The catalogue's model preview files
// ("PF-<number>") are served as the 0.5 m cube. Addresses are signed like every other download
// (FileService). Register before the hub's own routes.
class ModelFileService {
public:
    ModelFileService(const ModelFiles& files, const FileService& signer);

    void Register(ServiceRouter& router);

private:
    void DownloadUrl(ServiceCall& call) const;
    void Download(ServiceCall& call) const;
    // The generated file behind a file id: its own, or the preview files' cube.
    const ModelFiles::Entry* EntryFor(const std::string& fileId) const;

    const ModelFiles& files;
    const FileService& signer;
};

}  // namespace platformsim
