#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace platformsim {

// The hub's listings, the same in every environment and on every start: made from a fixed
// recipe (64 listings over image, threeDModel, audio, video, app and document, with locked,
// sandbox, certified, authoritative and own-organisation versions and their state chips).
class HubCatalog {
public:
    struct Query {
        std::string listingType;  // empty: every type
        std::string sort;         // "chronological desc", "alphabetical asc", "alphabetical desc"
        int page = 1;
        int limit = 24;
        bool showSandbox = false;
    };

    HubCatalog();

    // One page of the search, in the query's order; none for an unknown sort.
    std::optional<std::vector<nlohmann::json>> Search(const Query& query) const;
    // The listing with that id, or none.
    const nlohmann::json* Find(const std::string& listingId) const;
    // The permissions answer of an asset, or none for an unknown asset.
    std::optional<nlohmann::json> Permissions(const std::string& assetId) const;

    const std::vector<nlohmann::json>& Listings() const { return listings; }

private:
    std::vector<nlohmann::json> listings;  // chronological, newest first
};

}  // namespace platformsim
