/*
 * Derives details, version threads and app records from catalogue listings on request, storing
 * nothing of its own. An id is parsed into a listing index and a version suffix; MakeDetails turns
 * the pair into a details object, and Thread reduces such an object to a thread entry, so both
 * answers agree on ids, labels and states. The route handlers first ask RequireUser, then call the
 * matching public method and turn an empty optional into a 404. Both the catalogue and this
 * service must outlive the routes, because the handlers keep a pointer to the service.
 */
#include "tools/platform-sim/HubDetailsService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <array>

namespace platformsim {
namespace {

// Must equal the first number used by MakeListing, since ids are turned into vector positions by
// subtracting it.
constexpr int FIRST_NUMBER = 1001;

// Assets with i % 16 == 0 have minor versions "L-<n>-m<k>" (label 1.<k + 2>.0) in every state
// chip, and one more that the hub does not show.
struct MinorVersion {
    // Written to both "chipState" and "stateLabel" of the version.
    const char* chip;
    bool hubVisibility;
};
// The position is the k of the id suffix, so reordering the rows changes what an existing id
// means. Row 10 is "m10" with label 1.12.0, the one version with hubVisibility false.
constexpr std::array<MinorVersion, 11> MINOR_VERSIONS = {{
    {"production", true},
    {"ProductionMyOrg", true},
    {"sandbox", true},
    {"SandboxMyOrg", true},
    {"Locked", true},
    {"ArchivedMyOrg", true},
    {"ModerationMyOrg", true},
    {"Archived", true},
    {"Moderation", true},
    {"Suspended", true},
    {"production", false},
}};

// With 64 listings these are indexes 0, 16, 32 and 48: L-1001, L-1017, L-1033 and L-1049.
bool HasMinorVersions(int index) {
    return index % 16 == 0;
}

// "m<k>" for a minor version of an asset that has them: k; none otherwise.
std::optional<std::size_t> MinorIndex(const std::string& suffix) {
    // Allows one or two digits after the "m", so the conversion below can neither throw nor
    // overflow. "m10" gives 10; "m" and "m100" give none.
    if (suffix.size() < 2 || suffix[0] != 'm' || suffix.size() > 3 ||
        suffix.find_first_not_of("0123456789", 1) != std::string::npos) {
        return std::nullopt;
    }
    std::size_t k = static_cast<std::size_t>(std::stoul(suffix.substr(1)));
    // Keeps k a valid row, as callers index MINOR_VERSIONS with it unchecked: "m11" has the right
    // form but no row.
    if (k >= MINOR_VERSIONS.size()) return std::nullopt;
    return k;
}

// The creator of each organisation's listings, by the organisation's group id.
std::string CreatorHandle(const std::string& groupId) {
    if (groupId == "G-100") return "ada";
    if (groupId == "G-200") return "ben";
    if (groupId == "G-300") return "cara";
    return "dev";
}

// A catalogue id "L-<n>" or "A-<n>" with an optional version suffix: the listing's index and the
// suffix ("", "o", "r", "v2"); none for anything else.
std::optional<std::pair<int, std::string>> ParseId(const std::string& id, char prefix,
                                                   std::size_t count) {
    // The length test comes first so that reading the first two characters stays in bounds.
    if (id.size() < 3 || id[0] != prefix || id[1] != '-') return std::nullopt;
    // Looks for the second dash. In "L-1017-m3" it is at position 6, which gives the number
    // "1017", index 16 and suffix "m3".
    std::size_t end = id.find('-', 2);
    std::string number = id.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    // Six digits at most keep stoi within int, and the digit test rules out signs and spaces that
    // stoi would accept.
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int index = std::stoi(number) - FIRST_NUMBER;
    // Tests for a negative index before the cast, which would turn it into a huge number. "L-1000"
    // gives -1 and "L-1065" gives 64, so both are refused for 64 listings.
    if (index < 0 || static_cast<std::size_t>(index) >= count) return std::nullopt;
    std::string suffix = end == std::string::npos ? "" : id.substr(end + 1);
    // A minor suffix counts only on an asset that has such versions: "L-1017-m3" passes, while
    // "L-1002-m3" is refused.
    bool minor = MinorIndex(suffix).has_value() && HasMinorVersions(index);
    if (suffix != "" && suffix != "o" && suffix != "r" && suffix != "v2" && !minor)
        return std::nullopt;
    return std::make_pair(index, suffix);
}

// Model listings cycle through the cases of the view button: a preview file, package addresses
// with and without a glTF extension (in any case, before a query), and no packages at all.
struct ModelCase {
    const char* previewFile;  // nullptr: no preview file
    const char* packageFile;  // nullptr: no packages
};
// Chosen by index / 10, so two neighbouring models share a case: indexes 1 and 6 use the first, 11
// and 16 the second. Index 61 reaches the seventh.
constexpr std::array<ModelCase, 7> MODEL_CASES = {{
    {"Preview.GLB", "model.obj"},
    {nullptr, "model.GLTF"},
    {nullptr, "model.glb?expires=3600&signature=00"},
    {nullptr, "model.fbx"},
    {"Preview.glb", nullptr},
    {nullptr, nullptr},
    {"readme.txt", "model.gltf"},
}};

// App listings cycle through the cases of the launch button; "-" means no distributions and ""
// an empty list.
constexpr std::array<const char*, 6> APP_PACKAGES = {
    "<p>com.acme.hubapp</p>", "-", "", "com..hubapp", "com.acme.notinstalled", "com.acme.hubapp"};

// Makes the details of one version: an empty suffix is the catalogue listing itself, another one
// changes the label, the ids and sometimes the state. The suffix must come from ParseId or be
// built in the same form, because an unknown one is not refused here.
nlohmann::json MakeDetails(const nlohmann::json& listing, int index, const std::string& suffix) {
    std::string number = std::to_string(FIRST_NUMBER + index);
    std::string type = listing["assetType"];
    std::string name = listing["name"];
    std::string label = listing["versionLabel"];
    bool remix = listing["isRemix"];
    std::string listingId = listing["listingId"];
    // The label is settled before the object is built, because "versionName" and "isOriginal" are
    // derived from it.
    if (suffix == "o") label = "1.0.0";
    if (suffix == "r") {
        label = "1.1.0";
        remix = true;
    }
    if (suffix == "v2") label = "2.0.0";
    auto minor = MinorIndex(suffix);
    // Starting at 1.2.0 avoids the labels 1.0.0 and 1.1.0 used by the original and the remix; "m0"
    // gives 1.2.0 and "m3" gives 1.5.0.
    if (minor) label = "1." + std::to_string(*minor + 2) + ".0";
    // Versions differ in listing id but share "assetId", which is how they belong to one asset.
    if (!suffix.empty()) listingId += "-" + suffix;

    nlohmann::json details = {
        {"listingId", listingId},
        {"assetId", listing["assetId"]},
        {"name", name},
        {"description",
         "<p>" + name + " covers the essentials.</p><p>Practise it in the headset.</p>"},
        {"assetType", type},
        {"creatorGroupName", listing["groupName"]},
        {"creatorGroupId", listing["creatorGroupId"]},
        {"creatorHandle", CreatorHandle(listing["creatorGroupId"])},
        {"created", listing["created"]},
        {"versionLabel", label},
        {"versionId", "V-" + number + (suffix.empty() ? "" : "-" + suffix)},
        {"versionName", name + " v" + label},
        {"isRemix", remix},
        {"isOriginal", label == "1.0.0"},
        {"mongoAssetId", listing["mongoAssetId"]},
        {"tags", listing["tags"]},
        {"isUnlocked", listing["isUnlocked"]},
        {"isMine", listing["isMine"]},
        {"accessRights", listing["accessRights"]},
        {"assetStateRules", listing["assetStateRules"]},
        {"hubVisibility", true},
        {"kelbEligibility", listing["kelbEligibility"]},
        {"packages", listing["packages"]},
    };
    if (minor) {
        const MinorVersion& version = MINOR_VERSIONS[*minor];
        // Works on the copy held in "details", so the catalogue's listing keeps its own state.
        details["assetStateRules"]["chipState"] = version.chip;
        details["assetStateRules"]["stateLabel"] = version.chip;
        details["assetStateRules"]["isLocked"] = std::string(version.chip) == "Locked";
        details["isUnlocked"] = std::string(version.chip) != "Locked";
        details["hubVisibility"] = version.hubVisibility;
    }
    // The details answer names each package.
    for (auto& package : details["packages"]) package["packageName"] = name;
    // These keys are optional in a listing, and the const operator[] may not be used on an absent
    // one. An empty "certifiedBy" is copied as an empty string.
    for (const char* key : {"icon", "orgIcon", "certifiedBy", "authorizedBy"}) {
        if (listing.contains(key)) details[key] = listing[key];
    }
    // The thumbnail is the listing's icon; the details answer names the organisation's icon as
    // the catalogue does.
    if (listing.contains("icon")) details["listingThumbnailId"] = listing["icon"];
    // Documents and every fourth index, starting at 2, get no "previewImages" key. The two id
    // ranges stay apart while indexes are below 500.
    if (type != "document" && index % 4 != 2) {
        details["previewImages"] = nlohmann::json::array({
            {{"imageId", std::to_string(8000 + index)}},
            {{"imageId", std::to_string(8500 + index)}},
        });
    }
    if (type == "threeDModel") {
        const ModelCase& model = MODEL_CASES[(index / 10) % MODEL_CASES.size()];
        if (model.previewFile != nullptr) {
            details["threeDPreviewFileName"] = model.previewFile;
            details["threeDPreviewFileUploadId"] = "PF-" + number;
        }
        if (model.packageFile == nullptr) {
            // Removes the key altogether, which differs from an empty package list. The other
            // branch may therefore rely on the first package being there.
            details.erase("packages");
        } else {
            details["packages"][0]["downloadUrl"] =
                "https://files.example/F-" + number + "/" + model.packageFile;
        }
        // The original of a later version is lighter, without textures.
        bool original = suffix == "o";
        // The count is sent as text, not as a number. Index 11 gives "12110", and its "-o" version
        // gives "8110".
        details["polyCount"] = std::to_string((original ? 8000 : 12000) + index * 10);
        details["textures"] = !original && index % 2 == 0;
        details["animations"] = index % 3 == 0;
    }
    if (type == "video") {
        // The original of a later video is a flat one written as the platform stores it.
        details["videoFormat"] =
            suffix == "o" ? "Standard" : (index % 2 == 0 ? "vr360" : "standard");
    }
    if (type == "app") {
        // Apps sit at 4, 14, 24 up to 54, so index / 10 gives each of the six one case of its own.
        // Index 14 gets "-" and no "distributions" key; index 24 gets an empty list.
        std::string package = APP_PACKAGES[(index / 10) % APP_PACKAGES.size()];
        if (package == "") {
            details["distributions"] = nlohmann::json::array();
        } else if (package != "-") {
            details["distributions"] = nlohmann::json::array({{{"distributionId", "D-" + number},
                                                               {"appPackageName", package},
                                                               {"fileName", name + ".apk"}}});
        }
    }
    return details;
}

// An empty parent marks the root of the tree at level 0; otherwise the entry is a child at level
// 1. No deeper level is made.
nlohmann::json Thread(const nlohmann::json& details, const std::string& parent) {
    nlohmann::json thread = {
        {"assetVersionId", details["listingId"]},
        {"parentAssetVersionId", parent},
        {"hierarchyLevel", parent.empty() ? 0 : 1},
        {"kelbOriginId", "1"},
        {"assetId", details["assetId"]},
        {"assetName", details["name"]},
        {"creatorGroupId", details["creatorGroupId"]},
        {"listingId", details["listingId"]},
        {"isRemix", details["isRemix"]},
        {"versionLabel", details["versionLabel"]},
        {"versionName", details["versionName"]},
        {"isMine", details["isMine"]},
        {"isUnlocked", details["isUnlocked"]},
        {"assetType", details["assetType"]},
        {"assetStateRules", details["assetStateRules"]},
        {"hubVisibility", details["hubVisibility"]},
    };
    // Optional keys are copied only when present, since reading an absent one from const JSON is
    // not allowed. The icon changes its name to "iconImageId" on the way.
    if (details.contains("authorizedBy")) thread["authorizedBy"] = details["authorizedBy"];
    if (details.contains("icon")) thread["iconImageId"] = details["icon"];
    if (details.contains("certifiedBy")) thread["certifiedBy"] = details["certifiedBy"];
    return thread;
}

}  // namespace

HubDetailsService::HubDetailsService(const HubCatalog& catalog) : catalog(catalog) {}

// The parenthesised groups become call.captures in order, counted from 0, so adding or moving a
// group means changing the indexes in the handlers.
void HubDetailsService::Register(ServiceRouter& router) {
    router.Add("hub", HttpMethod::Get, "/orvel2-api/listings/details/([^/]*)/originId/1",
               [this](ServiceCall& call) { ListingDetails(call); });
    router.Add("hub", HttpMethod::Get,
               "/orvel2-api/listings/hub/version-details/([^/]*)/version/([^/]*)/originId/([^/]*)",
               [this](ServiceCall& call) { VersionDetails(call); });
    router.Add("hub", HttpMethod::Get,
               "/orvel2-api/digital-threads/([^/]*)/studioGroup/([^/]*)/originId/1/limit/([0-9]+)/"
               "offset/([0-9]+)",
               [this](ServiceCall& call) { DigitalThreads(call); });
    router.Add("hub", HttpMethod::Get, "/hub-api/app", [this](ServiceCall& call) { App(call); });
}

std::optional<nlohmann::json> HubDetailsService::AppRecord(const std::string& mongoAssetId) const {
    if (mongoAssetId.size() < 3 || mongoAssetId.rfind("M-", 0) != 0) return std::nullopt;
    // Swaps the "M-" prefix for "A-" so that ParseId does the digit and range checks: "M-1005" is
    // read as "A-1005", index 4.
    auto id = ParseId("A-" + mongoAssetId.substr(2), 'A', catalog.Listings().size());
    // App records exist per asset and not per version, so an id with a suffix is refused.
    if (!id || !id->second.empty()) return std::nullopt;
    const nlohmann::json& listing = catalog.Listings()[id->first];
    if (listing["assetType"] != "app") return std::nullopt;
    // Apps cycle through a few scope lists: two services, none, several with one the panel
    // does not know, and none at all (no "scopes").
    static const std::array<nlohmann::json, 4> SCOPES = {
        nlohmann::json::array({"profile", "auth"}),
        nlohmann::json::array(),
        nlohmann::json::array({"search", "leaderboard", "teleportation", "app data"}),
        nlohmann::json(),
    };
    nlohmann::json record = {{"_id", mongoAssetId},
                             {"name", listing["name"]},
                             {"developer", listing["groupName"]},
                             {"launchAuthCode", false}};
    // The six apps get the lists 0, 1, 2, 3, 0, 1 in turn. M-1035, index 34, gets the null entry,
    // which leaves "scopes" out, while M-1015 gets an empty list.
    const nlohmann::json& scopes = SCOPES[(id->first / 10) % SCOPES.size()];
    if (!scopes.is_null()) record["scopes"] = scopes;
    return record;
}

std::optional<nlohmann::json> HubDetailsService::Details(const std::string& listingId) const {
    auto id = ParseId(listingId, 'L', catalog.Listings().size());
    if (!id) return std::nullopt;
    // ParseId has checked the index against the catalogue's size, so it can be used directly as a
    // position.
    return MakeDetails(catalog.Listings()[id->first], id->first, id->second);
}

std::optional<nlohmann::json> HubDetailsService::Threads(const std::string& assetId) const {
    auto id = ParseId(assetId, 'A', catalog.Listings().size());
    if (!id || !id->second.empty()) return std::nullopt;
    // An empty array means a known asset without threads and is sent as a normal answer; nullopt
    // means an unknown asset and becomes a 404.
    int index = id->first;
    // Some assets have no version threads at all.
    if (index % 16 == 2) return nlohmann::json::array();
    const nlohmann::json& listing = catalog.Listings()[index];
    nlohmann::json self = MakeDetails(listing, index, "");
    nlohmann::json remix = MakeDetails(listing, index, "r");
    nlohmann::json first = nlohmann::json::array();
    nlohmann::json second = nlohmann::json::array();
    // An original listing is its own root, with the remix below it and a generated "v2" in the
    // second major version. Index 3 (A-1004) gives two threads in version 1 and one in version 2.
    if (self["isOriginal"]) {
        first.push_back(Thread(self, ""));
        first.push_back(Thread(remix, self["listingId"]));
        second.push_back(Thread(MakeDetails(listing, index, "v2"), self["listingId"]));
    } else {
        // A listing that is not an original needs a generated "-o" version as root. The listing
        // itself goes by its label: index 1 has "1.0" and joins version 1, index 5 has "2.0" and
        // goes to version 2.
        nlohmann::json original = MakeDetails(listing, index, "o");
        first.push_back(Thread(original, ""));
        first.push_back(Thread(remix, original["listingId"]));
        std::string label = self["versionLabel"];
        (label.rfind("1", 0) == 0 ? first : second).push_back(Thread(self, original["listingId"]));
    }
    if (HasMinorVersions(index)) {
        // Both branches push the root first, so element 0 is the parent. It is copied into a
        // string because the pushes below may move the array's elements.
        const std::string parent = first[0]["assetVersionId"];
        for (std::size_t k = 0; k < MINOR_VERSIONS.size(); ++k)
            first.push_back(Thread(MakeDetails(listing, index, "m" + std::to_string(k)), parent));
    }
    nlohmann::json versions = nlohmann::json::array({{{"majorVersion", "1"}, {"threads", first}}});
    // Version 2 is left out when it has no threads, as for A-1002 with its label "1.0".
    if (!second.empty()) versions.push_back({{"majorVersion", "2"}, {"threads", second}});
    return versions;
}

void HubDetailsService::ListingDetails(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    auto details = Details(call.captures.at(0));
    if (!details) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such listing");
        return;
    }
    call.Json(*details);
}

void HubDetailsService::VersionDetails(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    auto details = Details(call.captures.at(0));
    // The id and the label must agree: "L-1002" answers only to "1.0". The empty test comes first
    // so that the optional is not read without a value.
    if (!details || (*details)["versionLabel"] != call.captures.at(1)) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such version");
        return;
    }
    call.Json(*details);
}

void HubDetailsService::App(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    // A missing parameter reads as an empty string, which AppRecord refuses for its length, so it
    // ends in the same 404 as an unknown id.
    auto record = AppRecord(call.request.get_param_value("appId"));
    if (!record) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such app");
        return;
    }
    call.Json(*record);
}

void HubDetailsService::DigitalThreads(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    auto threads = Threads(call.captures.at(0));
    if (!threads) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such asset");
        return;
    }
    // The limit caps the threads of each major version; the offset is always 0 here.
    std::size_t limit = static_cast<std::size_t>(std::stoul(call.captures.at(2).substr(0, 6)));
    // Trims from the end, so a limit of 1 keeps the root thread. A limit of 0 empties the lists
    // but leaves the major versions in place.
    for (auto& version : *threads) {
        auto& list = version["threads"];
        while (list.size() > limit) list.erase(list.size() - 1);
    }
    call.Json(*threads);
}

}  // namespace platformsim
