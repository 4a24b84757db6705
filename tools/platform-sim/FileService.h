#pragma once

#include "tools/platform-sim/ServiceRouter.h"

#include <atomic>
#include <filesystem>
#include <string>

namespace httplib {
class Server;
}

namespace platformsim {

// Signed, expiring download addresses and the downloads behind them. The hub hands out an
// address such as "https://hub.acme.test:50091/files/images/5001.png?expires=...&signature=...";
// the download needs no bearer token, only an unexpired signature made with this run's secret
// key. A bad, missing or expired signature answers 403.
class FileService {
public:
    static constexpr int DEFAULT_LINK_LIFETIME_SECONDS = 3600;

    // `dataFolder` holds hub/images/<id>.png and hub/media/<name> files that win over the
    // generated pictures.
    explicit FileService(std::filesystem::path dataFolder);

    // A signed address for `path` ("/files/images/5001.png", not yet encoded) on the host and
    // port the call came to, valid for the current link lifetime. Its segments are
    // percent-encoded, so a raw id cannot change the address's shape.
    std::string SignedAddress(const ServiceCall& call, const std::string& path) const;

    // True when the call's address carries a valid signature that has not expired.
    bool Verify(const ServiceCall& call) const;

    // Registers the download routes on the hub host.
    void Register(ServiceRouter& router);
    // Registers "POST /files/link-lifetime" {"seconds": N} on the admin server: links made
    // afterwards expire N seconds after they were made (0 or negative: already expired).
    void RegisterAdmin(httplib::Server& admin);

private:
    std::string Signature(const std::string& path, const std::string& expires) const;
    void Download(ServiceCall& call) const;

    std::filesystem::path dataFolder;
    std::string key;
    std::atomic<int> lifetimeSeconds{DEFAULT_LINK_LIFETIME_SECONDS};
};

}  // namespace platformsim
