#pragma once

#include "tools/platform-sim/HubCatalog.h"
#include "tools/platform-sim/ServiceRouter.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace platformsim {

// The hub's details side: listing details, version details and digital threads, made from the
// catalogue's listings by a fixed recipe (docs in README.md, "Hub endpoints"). Every version of
// an asset has a listing id of its own: the catalogue's "L-<n>", and the generated "L-<n>-o"
// (the original, for listings that are not), "L-<n>-r" (a remix) and "L-<n>-v2" (the second
// major version of an original listing). Every endpoint wants a bearer token of the environment.
class HubDetailsService {
public:
    explicit HubDetailsService(const HubCatalog& catalog);

    // Registers the details routes on `router`.
    void Register(ServiceRouter& router);

    // The details answer of a listing or version id; none for an unknown one.
    std::optional<nlohmann::json> Details(const std::string& listingId) const;
    // The app record of an app listing's `mongoAssetId` ("M-<n>"): its scopes; none for any
    // other id.
    std::optional<nlohmann::json> AppRecord(const std::string& mongoAssetId) const;
    // The digital threads of an asset ("A-<n>"): its major versions, oldest first.
    std::optional<nlohmann::json> Threads(const std::string& assetId) const;

private:
    void ListingDetails(ServiceCall& call) const;
    void VersionDetails(ServiceCall& call) const;
    void DigitalThreads(ServiceCall& call) const;
    void App(ServiceCall& call) const;

    const HubCatalog& catalog;
};

}  // namespace platformsim
