#pragma once

#include <string>

#include "tools/platform-sim/ModelFiles.h"
#include "tools/platform-sim/ServiceRouter.h"

namespace platformsim {

// The hub's download addresses of the generated model files and the downloads behind them. For a
// model's file id, "GET /orvel2-api/media/file/downloadUrl/<fileId>" (bearer token required)
// answers a signed, expiring address of "/files/models/<fileId><extension>", so the address
// names the file's type; the download needs no token. The catalogue's model preview files
// ("PF-<number>") are served as the 0.5 m cube. Register before the hub's own routes.
class ModelFileService {
public:
    static constexpr int LINK_LIFETIME_SECONDS = 3600;

    explicit ModelFileService(const ModelFiles& files);

    void Register(ServiceRouter& router);

private:
    std::string Signature(const std::string& path, const std::string& expires) const;
    bool Verify(const ServiceCall& call) const;
    void DownloadUrl(ServiceCall& call) const;
    void Download(ServiceCall& call) const;
    // The generated file behind a file id: its own, or the preview files' cube.
    const ModelFiles::Entry* EntryFor(const std::string& fileId) const;

    const ModelFiles& files;
    std::string key;
};

}  // namespace platformsim
