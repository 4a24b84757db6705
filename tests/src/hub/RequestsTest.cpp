/*
 * Checks the addresses that hub requests are sent to, and the small rules that turn listing data
 * into file types, icons, titles and labels. Address builders combine the static Connection::env
 * with fixed paths and caller ids, and return an empty optional when no acceptable address can be
 * made. The listing rules are static functions compared against tables of inputs. Nothing is sent
 * over the network.
 */
#include "src/hub/listings/RichText.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_CardTypeSprites.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/requests/HubRequests.h"
#include "src/hub/versions/UI_VersionDropdown.h"
#include "src/signin/connection/Communications.h"

#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace {

class HubAddressTest : public ::testing::Test {
protected:
    // env is static and shared by the whole process, and one test below leaves a bad domain in it,
    // so it is set again before each test of this fixture.
    void SetUp() override { Communications::Connection::env = "acme.test"; }
};

// The type "All" leaves listingType out altogether, while "image" adds it between filterText and
// page. The space in the sort order is encoded as %20.
TEST_F(HubAddressTest, ListingsSearchCarriesTheTypeAsItsOwnParameter) {
    EXPECT_EQ(
        HubRequests::ListingsSearchUrl("All", 1, 24, "chronological desc", false),
        "https://hub.acme.test/orvel2-api/listings/search?kelbOriginId=1&includeOrganizations=true"
        "&includeTags=true&searchTerm=&filterText=&page=1&limit=24&sort=chronological%20desc"
        "&showSandboxListings=false");
    EXPECT_EQ(
        HubRequests::ListingsSearchUrl("image", 3, 24, "alphabetical asc", true),
        "https://hub.acme.test/orvel2-api/listings/search?kelbOriginId=1&includeOrganizations=true"
        "&includeTags=true&searchTerm=&filterText=&listingType=image&page=3&limit=24"
        "&sort=alphabetical%20asc&showSandboxListings=true");
}

// An id must stay one path segment. A slash becomes %2F, and a percent sign is itself encoded, so
// "%2e%2e" turns into "%252e%252e" and a single decoding gives back the id, not "..". The ids "."
// and ".." contain nothing to encode, yet URL handling treats them as path steps, so they yield no
// address.
TEST_F(HubAddressTest, SegmentsKeepPlainIdsAndCannotReshapeThePath) {
    struct Case {
        const char* id;
        std::optional<std::string> address;
    };
    const std::vector<Case> cases = {
        {"L-1001", "https://hub.acme.test/orvel2-api/listings/details/L-1001/originId/1"},
        {"a/b", "https://hub.acme.test/orvel2-api/listings/details/a%2Fb/originId/1"},
        {"x?y#z", "https://hub.acme.test/orvel2-api/listings/details/x%3Fy%23z/originId/1"},
        {"%2e%2e", "https://hub.acme.test/orvel2-api/listings/details/%252e%252e/originId/1"},
        {".", std::nullopt},
        {"..", std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(HubRequests::ListingDetailsUrl(entry.id), entry.address);
    }
    EXPECT_EQ(HubRequests::AssetPermissionsUrl("A1", "G1"),
              "https://hub.acme.test/orvel2-api/permissions/asset/A1/studioGroup/G1/origin/1");
    EXPECT_EQ(HubRequests::DigitalThreadsUrl("A1", "G1", 24),
              "https://hub.acme.test/orvel2-api/digital-threads/A1/studioGroup/G1/originId/1/limit/"
              "24/offset/0");
    EXPECT_EQ(
        HubRequests::VersionDetailsUrl("V1", "1.2", "1"),
        "https://hub.acme.test/orvel2-api/listings/hub/version-details/V1/version/1.2/originId/1");
    // OneHour is sent as 3600 seconds; Default adds no expires parameter at all.
    EXPECT_EQ(HubRequests::MediaDownloadUrl("F1", HubRequests::DownloadExpiry::OneHour),
              "https://hub.acme.test/orvel2-api/media/file/downloadUrl/F1?expires=3600");
    EXPECT_EQ(HubRequests::MediaDownloadUrl("F1", HubRequests::DownloadExpiry::Default),
              "https://hub.acme.test/orvel2-api/media/file/downloadUrl/F1");
    EXPECT_EQ(HubRequests::ImageUrlAddress("5001"),
              "https://hub.acme.test/orvel2-api/media/image/imageURL/5001");
    // A domain containing a space cannot form a host, so even a good id gives no address. This
    // stays last because it changes env for whatever follows in the test.
    Communications::Connection::env = "bad domain";
    EXPECT_FALSE(HubRequests::ImageUrlAddress("5001"));
}

// The result keeps the spelling found in the address, so ".GLB" stays upper case, and "NULL" is a
// plain string meaning no match. An extension counts when a dot, a question mark or the end
// follows it: "a.glb.zip" gives ".glb", but "a.gltfx" gives no model type.
TEST(HubListingRulesTest, FileTypesNamedInAddresses) {
    struct Case {
        const char* url;
        const char* model;
        const char* audio;
    };
    const std::vector<Case> cases = {
        {"https://f/Model.GLB?sig=1", ".GLB", "NULL"}, {"https://f/a.glb.zip", ".glb", "NULL"},
        {"https://f/a.gltfx", "NULL", "NULL"},         {"https://f/b.WAV", "NULL", ".WAV"},
        {"https://f/b.ogg", "NULL", "NULL"},           {"https://f/c.mp3?x", "NULL", ".mp3"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.url);
        EXPECT_EQ(UI_HubListings_V2::GetVistriumModelType(entry.url), entry.model);
        EXPECT_EQ(UI_HubListings_V2::GetAudioFileType(entry.url), entry.audio);
    }
}

// The icon name is put together from three facts: whether certifiedBy is present, whether
// authorizedBy is present, and whether the version is the user's own. Presence decides, not
// content, so an empty certifiedBy still counts as certified, and "x" with an empty authorizedBy
// gives CertifiedAuthoritative plus MyOrg.
TEST(HubListingRulesTest, VersionIconAndTitleRules) {
    struct Case {
        TQHubData::Text certifiedBy, authorizedBy;
        bool isMine;
        const char* icon;
    };
    const std::vector<Case> cases = {
        {"Office", std::nullopt, true, "UI_Version_CertifiedMyOrg"},
        {"", std::nullopt, false, "UI_Version_Certified"},
        {std::nullopt, "Board", false, "UI_Version_NotCertifiedAuthoritative"},
        {std::nullopt, std::nullopt, false, "UI_Version_NotCertified"},
        {"x", "", true, "UI_Version_CertifiedAuthoritativeMyOrg"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(UI_VersionDropdown::VersionIconName(entry.certifiedBy, entry.authorizedBy,
                                                      entry.isMine),
                  entry.icon);
    }
    // The labels "1.0.0" and "1.0" both mark the first version, whose title ignores the given
    // name; "1.0.1" shows the name.
    EXPECT_EQ(UI_VersionDropdown::VersionTitle(std::string("1.0.0"), std::string("Pump v1")),
              "Original");
    EXPECT_EQ(UI_VersionDropdown::VersionTitle(std::string("1.0"), std::string("Pump v1")),
              "Original");
    EXPECT_EQ(UI_VersionDropdown::VersionTitle(std::string("1.0.1"), std::string("Pump v1")),
              "Pump v1");
}

TEST(HubListingRulesTest, TypeLabelsAndTypeIcons) {
    EXPECT_EQ(UI_CardType::LabelFor("Asset_threeDModel"), "Model");
    EXPECT_EQ(UI_CardType::LabelFor("Asset_contentCreationApp"), "Instructor Tool");
    // Labels are matched by exact case, so a capital T in the type finds nothing.
    EXPECT_EQ(UI_CardType::LabelFor("Asset_ThreeDModel"), std::nullopt);
    EXPECT_EQ(UI_CardTypeSprites::SpriteNameFor("CSV"), "UI_ListingType_WordDocument_1");
    EXPECT_EQ(UI_CardTypeSprites::SpriteNameFor("image"), "UI_ListingType_Images_1");
    // A type without an icon of its own gets the loading error sprite's name, so the caller still
    // has something to show.
    EXPECT_EQ(UI_CardTypeSprites::SpriteNameFor("video"), "UI_ImageLoadingError_1");
    // Goes one step past the name lookup and checks that a sprite object with that name is really
    // obtained.
    auto sprite = UI_CardTypeSprites::GetCardSprite("pptx");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Name(), "UI_ListingType_PowerPointDocument_1");
}

// Only the markup added by the code, here the pos tag, may be removed as a tag; the server's part
// must come out letter for letter. The sample includes a closing noparse tag because merely
// wrapping text in noparse could be ended by it.
TEST(HubListingRulesTest, EscapedServerTextCannotOpenTags) {
    std::string shown = "<pos=40%>" + RichText::Escape("Pump <b>bold</b></noparse><color=red>");
    EXPECT_EQ(engine::ui::Text::StripTags(shown), "Pump <b>bold</b></noparse><color=red>");
    EXPECT_EQ(RichText::Escape("plain"), "plain");
}

}  // namespace
