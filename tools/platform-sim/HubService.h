#pragma once

#include "tools/platform-sim/FileService.h"
#include "tools/platform-sim/HubCatalog.h"
#include "tools/platform-sim/ServiceRouter.h"

namespace platformsim {

// The content hub of every environment: image addresses and, from the catalogue, listings,
// details, version threads and permissions. Every endpoint wants a bearer token of the
// environment; the addresses it hands out are signed by `files` and need none.
class HubService {
public:
    // Image ids from this one up answer {"url": null}, as the platform does for a picture that
    // has no stored file.
    static constexpr long NULL_URL_IMAGES_FROM = 990000000;

    HubService(FileService& files, const HubCatalog& catalog);

    // Registers the hub routes on `router`.
    void Register(ServiceRouter& router);

private:
    void ImageUrl(ServiceCall& call) const;
    void Search(ServiceCall& call) const;
    void Permissions(ServiceCall& call) const;
    void DownloadUrl(ServiceCall& call) const;

    FileService& files;
    const HubCatalog& catalog;
};

}  // namespace platformsim
