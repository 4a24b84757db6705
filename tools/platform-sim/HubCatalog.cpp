/*
 * Builds a fixed set of hub listings in memory once, in the constructor, and answers searches, id
 * lookups and permission requests from it. MakeListing derives each listing from its index alone,
 * so the same index gives the same JSON on every run. The stored order is newest first, and Search
 * relies on it for its chronological sort. After construction the methods here only read the
 * vector, and a listing's position doubles as its number minus 1001, which the details service
 * uses to go from an id straight to a listing.
 */
#include "tools/platform-sim/HubCatalog.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace platformsim {
namespace {

struct Organisation {
    const char* name;
    const char* groupId;
    const char* icon;  // nullptr: no icon
    bool mine;         // the signed-in user's organisation
};

// Listings take these in runs of three: indexes 0 to 2 use the first, 3 to 5 the second, and index
// 12 starts again. An added organisation also needs a case in CreatorHandle, which answers "dev"
// for a group id it does not name.
constexpr std::array<Organisation, 4> ORGANISATIONS = {{
    {"Acme Training", "G-100", "9001", true},
    {"Northwind Simulation", "G-200", "9002", false},
    {"Delta Field Works", "G-300", "9003", false},
    {"Harbor Media Lab", "G-400", nullptr, false},
}};

// The order decides which index gets which type: 1 and 6 are 3D models, 4 is an app. Index 9 would
// be an app too, but the document rule replaces it, so apps are left at 4, 14, 24 and so on.
constexpr std::array<const char*, 5> SHOWN_TYPES = {"image", "threeDModel", "audio", "video",
                                                    "app"};
constexpr std::array<const char*, 6> DOCUMENT_TYPES = {"pdf", "docx", "xlsx", "pptx", "txt", "csv"};
constexpr std::array<const char*, 16> SUBJECTS = {
    "Forklift", "Valve",    "Turbine", "Ladder",   "Crane", "Pump",       "Harness", "Generator",
    "Welding",  "Conveyor", "Boiler",  "Scaffold", "Drill", "Compressor", "Reactor", "Winch"};
constexpr std::array<const char*, 4> TOPICS = {"Safety", "Inspection", "Assembly", "Maintenance"};
// The state chips that production listings cycle through; sandbox listings get "sandbox".
constexpr std::array<const char*, 7> CHIPS = {"production", "ProductionMyOrg", "Locked",
                                              "Archived",   "Suspended",       "ModerationMyOrg",
                                              "production"};

// Pads with a zero so that the month and day in "created" keep their two digits and dates compare
// correctly as text.
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Each property follows its own remainder of the index, so the cases mix across the list without
// random numbers. Changing one divisor changes which ids show a case, and the details service
// depends on some of these positions.
nlohmann::json MakeListing(int index) {
    // Every tenth listing is a document; the others cycle through the shown types.
    bool document = index % 10 == 9;
    std::string type = document ? "document" : SHOWN_TYPES[index % SHOWN_TYPES.size()];
    const Organisation& organisation = ORGANISATIONS[(index / 3) % ORGANISATIONS.size()];
    std::string number = std::to_string(1001 + index);
    // Since 7 and 16 share no factor, sixteen neighbouring listings get sixteen different
    // subjects. Index 1 takes subject 7 and topic 1: "Generator Inspection 02". The running number
    // keeps names unique.
    std::string name = std::string(SUBJECTS[(index * 7) % SUBJECTS.size()]) + " " +
                       TOPICS[index % TOPICS.size()] + " " + TwoDigits(index + 1);
    bool sandbox = index % 8 == 5;
    // Sandbox wins over the cycle: index 5 gets "sandbox", not the "ModerationMyOrg" that its
    // place in CHIPS would give.
    std::string chip = sandbox ? "sandbox" : CHIPS[index % CHIPS.size()];
    // Only the exact label "1.0.0" counts as an original in the details service; "1.0" does not.
    // Index 3 gives "1.0.0", index 4 gives "1.0" and index 8 gives "2.3".
    std::string versionLabel =
        index % 3 == 0 ? "1.0.0" : (index % 3 == 1 ? "1.0" : "2." + std::to_string(index % 5));

    // "created" goes back four days per listing and one month per six: index 7 gives 2024-11-24.
    // Month 1 is reached at index 66 and would drop to 0 at index 72, so the recipe holds for at
    // most 72 listings.
    nlohmann::json listing = {
        {"listingId", "L-" + number},
        {"assetId", "A-" + number},
        {"name", name},
        {"classification", index % 6 == 4 ? "cui - basic" : "unclassified"},
        {"kelbEligibility", index % 2 == 0},
        {"cloudEligibility", index % 3 == 0},
        {"assetType", type},
        {"assetTypeDesc", type},
        {"groupName", organisation.name},
        {"versionName", name + " v" + versionLabel},
        // Newest first: the first listing is the most recent.
        {"created",
         "2024-" + TwoDigits(12 - index / 6) + "-" + TwoDigits(28 - index % 6 * 4) + "T10:00:00Z"},
        {"versionLabel", versionLabel},
        {"isRemix", index % 7 == 3},
        {"mongoAssetId", "M-" + number},
        {"mongoListingId", "ML-" + number},
        {"isUnlocked", index % 4 != 3},
        {"isMine", organisation.mine},
        {"creatorGroupId", organisation.groupId},
        {"tags", nlohmann::json::array({TOPICS[index % TOPICS.size()]})},
        {"accessRights",
         nlohmann::json::array({
             {{"rights", "View"},
              {"audience_desc", "Public"},
              {"access_right_level", index % 2 ? 5 : 1}},
             {{"rights", "View,Download"}, {"audience_desc", "Members"}, {"access_right_level", 5}},
             {{"rights", ""}, {"audience_desc", "Contractors"}, {"access_right_level", 0}},
         })},
        {"assetStateRules",
         {{"chipState", chip},
          {"isSandbox", sandbox},
          {"isLocked", chip == "Locked"},
          {"filledDots", 3},
          {"stateLabel", chip}}},
    };
    // Two of every three listings carry an icon; listings of one asset group share theirs.
    if (index % 3 != 2) listing["icon"] = std::to_string(7000 + index % 20);
    // A missing icon leaves the key out instead of storing null, so readers must test for the key
    // first.
    if (organisation.icon != nullptr) listing["orgIcon"] = organisation.icon;
    // Certified: present (sometimes as ""), or absent; authorised sometimes.
    if (index % 4 == 0) listing["certifiedBy"] = "Quality Office";
    // An empty string is a case of its own beside a name and an absent key; indexes with remainder
    // 2 or 3 have no "certifiedBy" at all.
    if (index % 4 == 1) listing["certifiedBy"] = "";
    if (index % 5 == 2) listing["authorizedBy"] = "Standards Board";
    if (document) {
        // The explicit array call keeps "packages" a list even though it holds a single object. A
        // document's file name gets its type as extension: index 9 picks entry 3, so the name ends
        // in ".pptx".
        listing["packages"] = nlohmann::json::array(
            {{{"fileName", name + "." + DOCUMENT_TYPES[index % DOCUMENT_TYPES.size()]},
              {"fileType", DOCUMENT_TYPES[index % DOCUMENT_TYPES.size()]},
              {"packageId", "P-" + number},
              {"uploadFileId", "F-" + number}}});
    } else {
        listing["packages"] = nlohmann::json::array({{{"fileName", name},
                                                      {"fileType", type},
                                                      {"packageId", "P-" + number},
                                                      {"uploadFileId", "F-" + number}}});
    }
    return listing;
}

}  // namespace

HubCatalog::HubCatalog() {
    // With 64 listings the ids run from L-1001 to L-1064, which is enough for each app and 3D
    // model case of the details service to occur.
    constexpr int LISTING_COUNT = 64;
    for (int index = 0; index < LISTING_COUNT; ++index) listings.push_back(MakeListing(index));
}

// Filters first, then sorts, then cuts the page, so page numbers count only matching listings. A
// page past the end is an empty vector; nullopt is kept for an unknown sort.
std::optional<std::vector<nlohmann::json>> HubCatalog::Search(const Query& query) const {
    // Pointers spare copying whole JSON objects while sorting. They stay valid because the
    // listings do not change during the call; only the chosen page is copied.
    std::vector<const nlohmann::json*> matches;
    for (const nlohmann::json& listing : listings) {
        // The const operator[] of the JSON library requires the key to exist, so MakeListing must
        // set "assetType" and "assetStateRules" on every listing.
        if (!query.listingType.empty() && listing["assetType"] != query.listingType) continue;
        if (!query.showSandbox && listing["assetStateRules"]["chipState"] == "sandbox") continue;
        matches.push_back(&listing);
    }
    if (query.sort == "alphabetical asc" || query.sort == "alphabetical desc") {
        bool ascending = query.sort == "alphabetical asc";
        std::stable_sort(matches.begin(), matches.end(),
                         [ascending](const nlohmann::json* left, const nlohmann::json* right) {
                             // get_ref reads the stored string without a copy on each comparison,
                             // and throws if the name is not a string.
                             const std::string& a = (*left)["name"].get_ref<const std::string&>();
                             const std::string& b = (*right)["name"].get_ref<const std::string&>();
                             return ascending ? a < b : b < a;
                         });
    } else if (query.sort != "chronological desc") {
        // "chronological desc" needs no work since the matches are still in stored order. An empty
        // sort also ends here, as there is no default.
        return std::nullopt;
    }
    std::vector<nlohmann::json> page;
    // Page 2 with limit 24 starts at match 24 and ends at 47. The multiplication is done in
    // size_t, and a page below 1 is treated as the first.
    std::size_t start =
        static_cast<std::size_t>(std::max(0, query.page - 1)) * std::max(0, query.limit);
    for (std::size_t index = start;
         index < matches.size() && page.size() < static_cast<std::size_t>(query.limit); ++index) {
        page.push_back(*matches[index]);
    }
    return page;
}

// Compares whole ids, so version ids such as "L-1002-o" are not found here. The pointer refers
// into the catalogue and must not outlive it.
const nlohmann::json* HubCatalog::Find(const std::string& listingId) const {
    for (const nlohmann::json& listing : listings) {
        if (listing["listingId"] == listingId) return &listing;
    }
    return nullptr;
}

// Builds the answer anew for each call from the matching listing's group name and classification;
// the rest is fixed text.
std::optional<nlohmann::json> HubCatalog::Permissions(const std::string& assetId) const {
    for (const nlohmann::json& listing : listings) {
        if (listing["assetId"] != assetId) continue;
        nlohmann::json permissions = nlohmann::json{
            {"permissionId", "PM-" + assetId},
            {"userCreatorName", "Ada Lindqvist"},
            {"groupCreatorName", listing["groupName"]},
            {"classification", listing["classification"]},
            {"creativeCommons", ""},
            {"designatingAgencies", nlohmann::json::array({"Training Command"})},
            {"contactInformation",
             {{"firstName", "Ada"},
              {"lastName", "Lindqvist"},
              {"phone", ""},
              {"email", "ada@acme.test"}}},
            {"distributionStatement",
             {{"title", "Distribution A"}, {"type", "A"}, {"description", "Public release"}}},
            {"markings", nlohmann::json::array()},
            {"releaseCountries", nlohmann::json::array()},
            {"userAccessRights",
             nlohmann::json::array({
                 {{"audience", "Public"}, {"rights", nlohmann::json::array({{{"right", "View"}}})}},
                 {{"audience", "Members"},
                  {"rights",
                   nlohmann::json::array({{{"right", "View"}}, {{"right", "Download"}}})}},
             })},
        };
        // Controlled listings carry the markings that "cui" environments show.
        if (listing["classification"] == "cui - basic") {
            // "dataRight" exists only for controlled listings, such as index 4 (A-1005), while the
            // other three keys replace the empty values set above.
            permissions["dataRight"] = {{"title", "Government Purpose Rights"}, {"type", "GPR"}};
            permissions["creativeCommons"] = "BY 4.0";
            permissions["markings"] =
                nlohmann::json::array({{{"type", "Limited Dissemination"},
                                        {"title", "FEDCON"},
                                        {"description", "Federal employees and contractors"}}});
            permissions["releaseCountries"] = nlohmann::json::array(
                {{{"countryId", 1}, {"countryCode", "GBR"}, {"countryName", "United Kingdom"}},
                 {{"countryId", 2}, {"countryCode", "CAN"}, {"countryName", "Canada"}}});
        }
        return permissions;
    }
    return std::nullopt;
}

}  // namespace platformsim
