// The details page end to end: a headset signed in against the local platform opens listings of
// every type from their cards and by id, and the page shows each type's layout, the left pane's
// text, the launch and view buttons and the permissions table.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubPanelTest.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/details/UI_DetailsLeft.h"
#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"
#include "src/media/ImageToggle.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageCarousel.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using engine::SceneObject;
using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// Streams to the end instead of asking for a size, which also works for entries under /proc. A
// file that cannot be opened gives an empty string, and the process scan below relies on that.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An empty handle gives a visible marker, so a missing text shows up as a failed comparison
// instead of a crash.
std::string Plain(const engine::Handle<engine::ui::Text>& text) {
    return text ? text->PlainText() : "<none>";
}
// Asks for the state in the hierarchy, so an object under a hidden parent counts as inactive. So
// does a null pointer, or an empty handle in the overloads below.
bool Active(const engine::SceneObject* object) {
    return object != nullptr && object->ActiveInHierarchy();
}
bool Active(const engine::Handle<engine::SceneObject>& object) {
    return Active(object.Get());
}
template <typename T>
bool Active(const engine::Handle<T>& handle) {
    return handle && handle->Owner().ActiveInHierarchy();
}
glm::vec2 Size(const engine::ui::RawImage& image) {
    return image.GetRectTransform()->SizeDelta();
}

// Each test starts with the hub open. The helpers open a listing, by its card or by id, wait for
// the end of the page's request chain and reach the three panes. The headset and the simulator
// come from the base class, and tests steer timing by holding or failing requests on the
// simulator.
class DetailsPageTest : public hub_test::HubPanelTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since opening the hub needs its headset; the details
        // instance checked next belongs to the open hub.
        HubPanelTest::SetUp();
        OpenHub();
        ASSERT_TRUE(UI_HubDetails_V2::instance);

        // The registry's installed app: a program that exists and does nothing.
        registry = engine::platform::Settings::Current()->LauncherRegistry();
        std::filesystem::create_directories(registry);
        // The file name is the package name plus ".json", and that is what makes com.acme.hubapp
        // count as installed.
        std::ofstream(registry / "com.acme.hubapp.json") << R"({"program": ["/bin/true"]})";
        // The hook is static and stands in for the real loading. It notes each call as
        // "id|name|url", which the view button test takes apart again.
        UI_DetailsRight::loadInVistrium = [this](const std::string& id, const std::string& name,
                                                 const std::string& url) {
            loads.push_back(id + "|" + name + "|" + url);
        };
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must not outlive the test.
        UI_DetailsRight::loadInVistrium = nullptr;
        // A test that stops early can leave a held or failing request behind, which would
        // otherwise hit whoever asks next.
        simulator.ClearFaults();
    }

    // The reference points into the static list of the current page. Take it again after a sort or
    // reload, which can replace that list.
    const UI_HubListings_V2::Listing& ListingOf(const std::string& listingId) {
        for (const auto& listing : UI_HubListings_V2::listings) {
            if (listing->listingId == listingId) return listing;
        }
        ADD_FAILURE() << listingId << " is not on the first page";
        static UI_HubListings_V2::Listing none;
        return none;
    }

    // Cards are matched by their title, so the titles on the page have to differ. A failed
    // assertion leaves just this helper; the caller goes on and fails at its next wait.
    void ClickCard(const std::string& listingId) {
        std::string name = TQHubData::TextOr(ListingOf(listingId)->name);
        for (const auto& card : UI_HubListings_V2::instance->Cards()) {
            if (card && card->GetComponent<UI_HubCard>()->cardTitle->PlainText() == name) {
                ASSERT_TRUE(card->GetComponent<engine::ui::Button>()->Click());
                return;
            }
        }
        FAIL() << "no card for " << listingId;
    }

    // The page is filled once the permissions of the listing's asset have reached the table.
    bool WaitForPermissions(const std::string& assetId) {
        // The log line with the permission id is the sign to wait for. Clear the log before
        // opening: a line from an earlier opening of the same listing would end the wait at once.
        return headset.RunUntil([&] {
            return headset.Log().Contains("\"permissionId\":\"PM-" + assetId + "\"",
                                          engine::LogLevel::Info);
        });
    }

    // Opens by id, without needing a card on the page. The asset id is derived from the listing
    // id: "L-1005" loses its first two characters and becomes "A-1005".
    void Open(const std::string& listingId) {
        headset.Log().Clear();
        ASSERT_TRUE(UI_HubDetails_V2::GetHubDetails(listingId, false));
        ASSERT_TRUE(WaitForPermissions("A-" + listingId.substr(2))) << listingId;
    }

    // rfind with position 0 can match at the very start alone, so this counts paths that begin
    // with the prefix. A short prefix takes in longer ids too: ".../L-1001" also counts
    // ".../L-1001-o".
    int Requests(const std::string& prefix) {
        int count = 0;
        for (const auto& request : simulator.Requests())
            count += request.value("path", "").rfind(prefix, 0) == 0;
        return count;
    }

    UI_DetailsMain& Main() { return *UI_HubDetails_V2::uiDetailsMain; }
    // The pane may be hidden at the moment of the call, so the search includes inactive objects.
    UI_DetailsRight& Right() {
        return *headset.World().FindFirst<UI_DetailsRight>(engine::IncludeInactive::Yes);
    }
    UI_DetailsLeft& Left() {
        return *headset.World().FindFirst<UI_DetailsLeft>(engine::IncludeInactive::Yes);
    }
    UI_ImageCarousel& Carousel() { return *UI_HubDetails_V2::instance->imageCarousel; }
    // Plain pointers to the toggles of the page now open; fetch them again after opening another
    // listing. The toggle list must exist, so this is for pages with a carousel.
    std::vector<ImageToggle*> Previews() {
        std::vector<ImageToggle*> previews;
        for (const auto& preview : *Carousel().toggleList) previews.push_back(preview.Get());
        return previews;
    }

    std::filesystem::path registry;
    std::vector<std::string> loads;
};

TEST_F(DetailsPageTest, ACardOfEachTypeOpensItsLayout) {
    // The flags say which areas of the main pane must be visible; the last field is the number of
    // carousel entries.
    struct Case {
        const char* listingId;
        const char* type;
        bool pictureArea, carousel, video, audio, imageAsset;
        std::size_t previews;
    };
    // The audio listing is the one without version threads. The page has no original to fetch for
    // it, so it sends one details request where the other types send two.
    const std::vector<Case> cases = {
        {"L-1001", "image", true, false, false, false, true, 0},  // its preview images are ignored
        {"L-1002", "threeDModel", true, true, false, false, false, 3},
        {"L-1003", "audio", false, false, false, true, false, 0},
        {"L-1009", "video", false, false, true, false, false, 0},
        {"L-1005", "app", true, true, false, false, false, 3},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        // Log and requests are emptied before the click, so the wait and the exact counts below
        // belong to this card alone.
        headset.Log().Clear();
        simulator.ClearRequests();
        ClickCard(item.listingId);
        ASSERT_TRUE(WaitForPermissions("A-" + std::string(item.listingId).substr(2)));
        const auto& listing = ListingOf(item.listingId);
        EXPECT_TRUE(Active(UI_HubListings_V2::instance->Details1));
        EXPECT_TRUE(Active(UI_HubListings_V2::instance->Details2));
        // The details columns take the place of the listing types and filters, so both sides of
        // the swap are checked.
        EXPECT_FALSE(Active(UI_HubDetails_V2::instance->ListingTypes));
        EXPECT_FALSE(Active(UI_HubDetails_V2::instance->Filters));
        EXPECT_EQ(Plain(Main().listingName), TQHubData::TextOr(listing->name));
        EXPECT_EQ(Plain(Main().orgName), TQHubData::TextOr(listing->groupName));
        EXPECT_EQ(Main().orgIconId, TQHubData::TextOr(listing->orgIcon));
        EXPECT_EQ(Active(Main().PictureArea()), item.pictureArea);
        EXPECT_EQ(Active(UI_HubDetails_V2::instance->imageCarousel), item.carousel);
        EXPECT_EQ(Active(Main().videoPlayer), item.video);
        EXPECT_EQ(Active(Main().audioPlayer), item.audio);
        EXPECT_EQ(Active(UI_HubListings_V2::instance->DisplayAudio), item.audio);
        EXPECT_EQ(Active(Main().imageAsset), item.imageAsset);
        EXPECT_FALSE(Active(Main().PlaceholderArea()));
        // A type without a carousel may leave the list unset, which counts as zero previews.
        EXPECT_EQ(Carousel().toggleList ? Carousel().toggleList->size() : 0u, item.previews);
        // One request of each link, in the chain's order, the original's details among them.
        EXPECT_EQ(Requests("/orvel2-api/listings/details/"),
                  item.type == std::string("audio") ? 1 : 2);
        EXPECT_EQ(Requests("/orvel2-api/digital-threads/"), 1);
        EXPECT_EQ(Requests("/orvel2-api/permissions/asset/"), 1);
        // The audio and video panes were handed the first package: they ask for its address
        // once the page is filled, so the request may reach the platform a few frames later.
        const std::string address =
            "/orvel2-api/media/file/downloadUrl/F-" + std::string(item.listingId).substr(2);
        if (item.audio || item.video)
            ASSERT_TRUE(headset.RunUntil([&] { return Requests(address) > 0; }));
        // Checked for all types: exactly one request from a player pane, and none for a page that
        // has no player.
        EXPECT_EQ(Requests(address), item.audio || item.video ? 1 : 0);
    }
    // The app's page was opened last, and the video pane still carries the title of the video
    // listing opened before it.
    EXPECT_EQ(Main().videoPlayer->videoTitle, TQHubData::TextOr(ListingOf("L-1009")->name));
    // The audio listing has no version threads: the page went on without an original.
    Open("L-1003");
    EXPECT_TRUE(
        headset.Log().Contains("This listing has no version threads, so no original version"));
    // Without an original to compare with, the page shows the version pane.
    EXPECT_TRUE(Active(Left().detailsVersion));
}

TEST_F(DetailsPageTest, AnAppWithAThumbnailShowsItFirstAndSquare) {
    ClickCard("L-1005");
    ASSERT_TRUE(WaitForPermissions("A-1005"));
    auto previews = Previews();
    ASSERT_EQ(previews.size(), 3u);
    std::vector<bool> on;
    for (ImageToggle* preview : previews)
        on.push_back(preview->Owner().GetComponent<engine::ui::Toggle>()->IsOn());
    // Comparing the whole list shows that the first toggle is on and also that no other one is.
    EXPECT_EQ(on, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(previews[0]->isThumbnail);
    auto picture = [](ImageToggle* preview) {
        return preview->Owner().GetComponentInChildren<engine::ui::RawImage>(
            engine::IncludeInactive::Yes);
    };
    // The thumbnail is square, while the other previews are 16:9: 232 x 16 / 9 gives 412.4445.
    EXPECT_EQ(Size(*picture(previews[0])), glm::vec2(215.0f, 215.0f));
    EXPECT_EQ(Size(*picture(previews[1])), glm::vec2(412.4445f, 232.0f));
    // Pictures arrive some frames after the page is filled, so the comparison has to wait for the
    // texture.
    ASSERT_TRUE(headset.RunUntil([&] { return Main().displayImage->texture != nullptr; }));
    // The large picture uses the very texture of the selected preview.
    EXPECT_EQ(Main().displayImage->texture, picture(previews[0])->texture);
    EXPECT_EQ(Size(*Main().displayImage), glm::vec2(850.0f, 850.0f));

    // Choosing a preview image shows it at 16:9.
    ASSERT_TRUE(headset.RunUntil([&] { return picture(previews[2])->texture != nullptr; }));
    ASSERT_TRUE(previews[2]->Owner().GetComponent<engine::ui::Toggle>()->Click());
    EXPECT_EQ(Main().displayImage->texture, picture(previews[2])->texture);
    EXPECT_EQ(Size(*Main().displayImage), glm::vec2(1600.0f, 900.0f));

    // A model without a thumbnail: its first preview image is selected, the placeholder shown.
    Open("L-1042");
    ASSERT_EQ(Previews().size(), 2u);
    EXPECT_TRUE(Previews()[0]->Owner().GetComponent<engine::ui::Toggle>()->IsOn());
    EXPECT_FALSE(Previews()[1]->Owner().GetComponent<engine::ui::Toggle>()->IsOn());
    // The placeholder replaces the picture area; the two are not shown together.
    EXPECT_TRUE(Active(Main().PlaceholderArea()));
    EXPECT_FALSE(Active(Main().PictureArea()));
}

TEST_F(DetailsPageTest, TheLeftPaneShowsTheDescriptionWithoutParagraphTags) {
    Open("L-1001");  // an original version
    std::string name = TQHubData::TextOr(ListingOf("L-1001")->name);
    EXPECT_TRUE(Active(Left().detailsAbout));
    EXPECT_FALSE(Active(Left().detailsVersion));
    // The missing space after "essentials." is expected: the paragraph tags are removed and
    // nothing is put in their place.
    EXPECT_EQ(Plain(Left().aboutText), name + " covers the essentials.Practise it in the headset.");
    EXPECT_FALSE(Active(Left().detailsServices));
    EXPECT_FALSE(Active(Left().comparisonTableModel));

    Open("L-1002");  // version 1.0, not the original
    name = TQHubData::TextOr(ListingOf("L-1002")->name);
    // The two panes exclude each other: an original shows its description under "about", another
    // version shows it in the version pane.
    EXPECT_FALSE(Active(Left().detailsAbout));
    EXPECT_TRUE(Active(Left().detailsVersion));
    // The version label comes first, followed by the version's own name, which itself ends in
    // "v1.0".
    EXPECT_EQ(Plain(Left().versionNameText), "1.0 " + name + " v1.0");
    EXPECT_EQ(Plain(Left().versionInfoText),
              name + " covers the essentials.Practise it in the headset.");
}

TEST_F(DetailsPageTest, TheLaunchButtonFollowsTheDistributions) {
    struct Case {
        const char* listingId;
        const char* label;
        bool interactable;
        bool launchArea;
        // The messages logged at Error level while the page opens, in their order; warnings do not
        // belong here.
        std::vector<std::string> errors;
    };
    // The label and the launch area are separate: a document has the same label as a broken app,
    // but its whole launch area is hidden. A well-formed package name without a registry entry
    // gives "Not Installed" instead.
    const std::vector<Case> cases = {
        {"L-1005", "Launch", true, true, {}},  // "<p>com.acme.hubapp</p>": the tags go first
        {"L-1015", "Not Launchable", false, true, {"Package name was empty or incorrect."}},
        {"L-1025",
         "Not Launchable",
         false,
         true,
         {"Distribution data found list is empty.", "Package name was empty or incorrect."}},
        {"L-1035", "Not Launchable", false, true, {}},  // "com..hubapp"
        {"L-1045", "Not Installed", false, true, {}},
        {"L-1055", "Launch", true, true, {}},
        {"L-1010", "Not Launchable", false, false, {}},  // a document
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        // Open clears the log first, so the errors collected below come from this listing.
        Open(item.listingId);
        EXPECT_EQ(Right().LaunchLabel()->text, item.label);
        EXPECT_EQ(Right().detailsLaunchButton->interactable, item.interactable);
        EXPECT_EQ(Active(Right().detailsLaunch.Get()), item.launchArea);
        std::vector<std::string> errors;
        for (const auto& entry : headset.Log().Entries()) {
            if (entry.level == engine::LogLevel::Error) errors.push_back(entry.message);
        }
        // The whole list is compared, so an unexpected extra error fails the row as well as a
        // missing one.
        EXPECT_EQ(errors, item.errors);
    }
    // Each opening in the loop wiped the log of the one before, so the two listings with warnings
    // are opened once more.
    Open("L-1015");
    EXPECT_TRUE(headset.Log().Contains("No distribution data found for this listing...",
                                       engine::LogLevel::Warning));
    Open("L-1035");
    // The empty part between the two dots makes the name invalid. This is logged as a warning,
    // which is why the row above expects no errors.
    EXPECT_TRUE(headset.Log().Contains(
        "Invalid package name: com..hubapp. Disabling launch button.", engine::LogLevel::Warning));
    EXPECT_FALSE(Active(Right().detailsLaunchVistrium.Get()));  // apps have no view button
}

TEST_F(DetailsPageTest, TheViewButtonOpensModelsAndMedia) {
    struct Case {
        const char* listingId;
        const char* label;
        const char* load;  // what the click loads into Vistrium; nullptr: nothing
    };
    // A preview file with a usable ending comes first and loads under a "PF-" id; otherwise the
    // package is tried under its "F-" id. Case does not matter, and a query after the ending is
    // ignored. The last row shows the fallback: "readme.txt" is no model, so the package is
    // loaded.
    const std::vector<Case> cases = {
        {"L-1002", "Launch in Vistrium", "PF-1002"},  // preview "Preview.GLB", package ".obj"
        {"L-1012", "Launch in Vistrium", "F-1012"},   // package ".GLTF"
        {"L-1022", "Launch in Vistrium", "F-1022"},   // package ".glb" before a query
        {"L-1032", "Not Compatible", nullptr},        // package ".fbx"
        {"L-1042", "Launch in Vistrium", "PF-1042"},  // a preview and no packages
        {"L-1052", "Not Compatible", nullptr},        // neither
        {"L-1062", "Launch in Vistrium", "F-1062"},   // preview "readme.txt", package ".gltf"
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        Open(item.listingId);
        // Cleared after the page is open, so the list holds what the click loads and nothing else.
        loads.clear();
        engine::ui::Button& button = *Right().launchVistriumButton;
        EXPECT_EQ(Right().ViewLabel()->text, item.label);
        EXPECT_TRUE(Active(Right().detailsLaunchVistrium.Get()));
        // Click reports whether the button took it, so one comparison covers both the usable and
        // the disabled button.
        EXPECT_EQ(button.Click(), item.load != nullptr);
        ASSERT_EQ(loads.size(), item.load ? 1u : 0u);
        // The text before the first bar is the id. For the address, the text from the last bar on
        // must be that bar alone, as in "F-1012|name|".
        if (item.load) EXPECT_EQ(loads[0].substr(0, loads[0].find('|')), item.load);
        if (item.load) EXPECT_EQ(loads[0].substr(loads[0].rfind('|')), "|");  // no direct address
    }

    // Video: the hub panel goes away, then the pane's pop-out opens.
    Open("L-1009");
    EXPECT_EQ(Right().ViewLabel()->text, "View in Vistrium");
    ASSERT_TRUE(Right().launchVistriumButton->Click());
    // The hub panel is hidden, not destroyed, and keeps its registry entry; at() would throw if
    // the entry were gone.
    EXPECT_FALSE(UIManager::instance().activeUI.at("UI_ORVEL_Hub")->ActiveSelf());
    EXPECT_EQ(Main().videoPlayer->popoutCount, 1);
}

TEST_F(DetailsPageTest, AudioAndImageOpenTheirPopOuts) {
    Open("L-1003");
    ASSERT_TRUE(Right().launchVistriumButton->Click());
    EXPECT_EQ(Main().audioPlayer->popoutCount, 1);
    // The next listing is opened right after a pop-out, so the page also has to fill in that
    // state.
    Open("L-1001");
    EXPECT_EQ(Right().ViewLabel()->text, "View in Vistrium");
    ASSERT_TRUE(Right().launchVistriumButton->Click());
    EXPECT_EQ(Main().imagePlayer->popoutTitle, TQHubData::TextOr(ListingOf("L-1001")->name));
    // The pop-out gets the page's own image component, compared by address, and not one that
    // merely looks the same.
    EXPECT_EQ(Main().imagePlayer->popoutImage.Get(), Main().displayImage.Get());
}

TEST_F(DetailsPageTest, TheDetailsTableShowsTheAssetsPermissions) {
    Open("L-1001");
    UI_PermissionPopulate& table = *Right().permissionTable;
    EXPECT_EQ(Plain(table.createdBy), "Ada Lindqvist");
    EXPECT_EQ(Plain(table.handle), "ada");
    EXPECT_EQ(Plain(table.groupAccess), "Acme Training");
    // Gives the summary word shown for one audience. The audience must exist in the table, since
    // the result of Find is used without a check.
    auto word = [&](const char* audience) {
        return UI_PermissionsLabel::Find(table.permissionsLabels, audience)->labelStatusText->text;
    };
    EXPECT_EQ(word("Public"), "Limited");
    // Members hold both rights checked below and still read "Limited", so these two rights alone
    // do not make up full access.
    EXPECT_EQ(word("Members"), "Limited");
    EXPECT_EQ(word("Partners"), "None");
    auto row = [&](const char* right) {
        return UI_PermissionsRow::Find(table.permissionsRows, right);
    };
    EXPECT_TRUE(Active(row("View")->statusPublic));
    EXPECT_TRUE(Active(row("View")->statusMembers));
    EXPECT_FALSE(Active(row("Download")->statusPublic));
    // Download is granted to members but not to the public, so one row tells the two columns
    // apart.
    EXPECT_TRUE(Active(row("Download")->statusMembers));
    EXPECT_FALSE(Active(table.Details.Get()));  // a commercial environment shows no markings
}

TEST_F(DetailsPageTest, ALockedCardOpensOnlyThePermissionsTable) {
    simulator.ClearRequests();
    headset.Log().Clear();
    ClickCard("L-1004");  // locked
    ASSERT_TRUE(WaitForPermissions("A-1004"));
    SceneObject& permissions = *UI_HubListings_V2::instance->PermissionsTable;
    // The two children are shown together; the close button's effect is checked on the second,
    // which is the table.
    EXPECT_TRUE(permissions.Child(0).ActiveSelf());
    EXPECT_TRUE(permissions.Child(1).ActiveSelf());
    auto* table = permissions.GetComponentInChildren<UI_PermissionPopulate>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Plain(table->createdBy), "Ada Lindqvist");
    // The creator's name is filled in while the handle stays empty, unlike on the page of an open
    // listing.
    EXPECT_EQ(Plain(table->handle), "");
    EXPECT_FALSE(Active(UI_HubListings_V2::instance->Details1));
    // A locked card goes straight to the permissions of its asset, so the details chain must not
    // have started.
    EXPECT_EQ(Requests("/orvel2-api/listings/details/"), 0);
    ASSERT_TRUE(headset.World()
                    .Find("PermissionsTable/Table/CloseButton")
                    ->GetComponent<engine::ui::Button>()
                    ->Click());
    EXPECT_FALSE(permissions.Child(1).ActiveSelf());
}

TEST_F(DetailsPageTest, TheTableOfTheLastBadgeClickedIsTheOneShown) {
    // Finds the access badge on the card with the listing's title. A reference has to be returned
    // even when no card matches, so the failure is recorded and the first card's badge stands in.
    auto badgeOf = [&](const std::string& listingId) -> engine::ui::EventTrigger& {
        std::string name = TQHubData::TextOr(ListingOf(listingId)->name);
        for (const auto& card : UI_HubListings_V2::instance->Cards()) {
            if (card->GetComponent<UI_HubCard>()->cardTitle->PlainText() == name)
                return *card->FindChild("PermissionsAccess")
                            ->GetComponent<engine::ui::EventTrigger>();
        }
        ADD_FAILURE() << "no card for " << listingId;
        return *UI_HubListings_V2::instance->Cards()
                    .front()
                    ->FindChild("PermissionsAccess")
                    ->GetComponent<engine::ui::EventTrigger>();
    };
    // The first badge's answer is held until the second badge's table is shown.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/orvel2-api/permissions/asset/A-1001/"));
    // The count may already be above zero, so the test compares with this starting value.
    int abandoned = simulator.AbandonedCount();
    headset.Log().Clear();
    ASSERT_TRUE(badgeOf("L-1001").Invoke(engine::ui::EventTriggerType::PointerClick));
    // The second click has to wait until the first request has reached the platform; otherwise
    // there would be no request under way to give up.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    ASSERT_TRUE(badgeOf("L-1004").Invoke(engine::ui::EventTriggerType::PointerClick));
    ASSERT_TRUE(WaitForPermissions("A-1004"));
    // The second badge gave the first one's request up: its answer can no longer arrive.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    // Released after the connection was seen to go, so this cannot let the first answer in by way
    // of timing.
    ASSERT_TRUE(simulator.ReleaseStalls());
    auto* table = UI_HubListings_V2::instance->PermissionsTable
                      ->GetComponentInChildren<UI_PermissionPopulate>();
    // The group tells the tables apart: the first badge's listing belongs to a different one. The
    // missing log line below shows that the first answer was not taken in either.
    EXPECT_EQ(Plain(table->groupAccess), "Northwind Simulation");
    EXPECT_FALSE(headset.Log().Contains("\"permissionId\":\"PM-A-1001\"", engine::LogLevel::Info));
}

TEST_F(DetailsPageTest, ANewOpeningSupersedesTheOneUnderWay) {
    // The first opening waits at its threads while a second one opens.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/orvel2-api/digital-threads/", 1));
    int abandoned = simulator.AbandonedCount();
    headset.Log().Clear();
    UI_HubDetails_V2::GetHubDetails("L-1005", false);
    // Once the threads request is held, the first chain has passed its details step and stands in
    // the middle.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    UI_HubDetails_V2::GetHubDetails("L-1045", false);
    // Checked before another frame runs: a new opening disables both buttons at once, so a click
    // cannot act on the previous listing while the new one loads.
    EXPECT_FALSE(Right().detailsLaunchButton->interactable);
    EXPECT_FALSE(Right().launchVistriumButton->interactable);
    ASSERT_TRUE(WaitForPermissions("A-1045"));
    EXPECT_EQ(Right().LaunchLabel()->text, "Not Installed");

    // The new opening gave the stale chain's threads up: their answer changes nothing.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    ASSERT_TRUE(simulator.ReleaseStalls());
    // The first chain did send its threads request, once, so it was really under way when it was
    // replaced.
    EXPECT_EQ(Requests("/orvel2-api/digital-threads/A-1005"), 1);
    EXPECT_EQ(Right().LaunchLabel()->text, "Not Installed");
    EXPECT_NE(Plain(Main().listingName), TQHubData::TextOr(ListingOf("L-1005")->name));
    EXPECT_FALSE(headset.Log().Contains("\"permissionId\":\"PM-A-1005\""));
    // The original's details would be the next link of the first chain. No such request means the
    // chain ended at its threads.
    EXPECT_EQ(Requests("/orvel2-api/listings/details/L-1005-o"), 0);
}

TEST_F(DetailsPageTest, ASortChangeCancelsTheRequestACardStarted) {
    struct Case {
        const char* listingId;
        const char* stalled;  // the request the card's click sends first
    };
    // An open card starts with the listing's details and a locked one with the permissions of its
    // asset, so the two rows cover both ways a click can begin.
    const Case cases[] = {
        {"L-1001", "/orvel2-api/listings/details/L-1001"},
        {"L-1004", "/orvel2-api/permissions/asset/A-1004/"},  // locked
    };
    auto sort = [&](const char* toggle) {
        return headset.World().Find(toggle)->GetComponent<engine::ui::Toggle>()->Click();
    };
    SceneObject& permissions = *UI_HubListings_V2::instance->PermissionsTable;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        ASSERT_TRUE(simulator.StallNextUntilReleased(item.stalled));
        // Taken anew in each turn, because the row before has already added an abandoned request.
        int abandoned = simulator.AbandonedCount();
        simulator.ClearRequests();
        ClickCard(item.listingId);
        // Sorting before the request has arrived would leave nothing to cancel on the platform's
        // side.
        ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
        ASSERT_TRUE(sort("SortAlphabeticalA-Z"));
        // The clear closed the card's request: the platform sees its connection go.
        ASSERT_TRUE(headset.RunUntil([&] {
            // Both must hold: the old request is gone and the newly sorted grid is complete.
            // Checking after the first alone could meet a grid that is still being filled.
            return simulator.AbandonedCount() == abandoned + 1 && UI_HubListings_V2::fullyPopulated;
        }));
        simulator.ReleaseStalls();
        // Neither the page nor the table may open late for a card that the sort has removed.
        EXPECT_FALSE(Active(UI_HubListings_V2::instance->Details1));
        EXPECT_FALSE(Active(&permissions.Child(1)));
        EXPECT_EQ(Requests("/orvel2-api/digital-threads/"), 0);
        EXPECT_FALSE(UI_HubListings_V2::instance->Cards().empty());
        // Back to the first grid, which shows the next case's card.
        ASSERT_TRUE(sort("SortNewest"));
        // The next row looks its listing up on the current page, so the grid has to be complete
        // before the loop goes on.
        ASSERT_TRUE(headset.RunUntil([] { return UI_HubListings_V2::fullyPopulated; }));
    }
}

TEST_F(DetailsPageTest, AFailedDetailsRequestFromACardShowsTheErrorPanel) {
    // The failure is set up before the click and meets the first details request, so the chain
    // breaks at its first link.
    ASSERT_TRUE(
        simulator.FailNext("/orvel2-api/listings/details/", 500, R"({"error_code":"5000"})"));
    headset.Log().Clear();
    ClickCard("L-1001");
    auto* error = UI_HubListings_V2::instance->ORVEL_Error.Get();
    ASSERT_TRUE(headset.RunUntil([&] { return error->ErrorScreen->ActiveSelf(); }));
    // The panel shows the status line of the answer, not the error code from its body.
    EXPECT_EQ(error->ErrorMessage->text, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(error->Button_Close->GetComponentInChildren<engine::ui::Text>()->text, "Try Again");
    EXPECT_TRUE(error->Button_Relaunch->ActiveSelf());
    // The page stays closed after the failure, so the user is left with the listings behind the
    // error panel.
    EXPECT_FALSE(Active(UI_HubListings_V2::instance->Details1));
}

// What every process of this machine shows of itself right now: its command line, and whether
// its environment holds `variable`.
struct ProcessView {
    // The program and its arguments joined by spaces, so a path can be searched for across them.
    std::string commandLine;
    // Kept as the system gives it, with a zero byte after each "NAME=value" entry; the check at
    // the end of the launch test needs those bytes.
    std::string environment;
};

// Takes one picture of the running processes from /proc, so a short-lived process is seen only if
// a call falls within its life. If the folder cannot be opened, the error code overload gives an
// empty list and no throw.
std::vector<ProcessView> Processes() {
    std::vector<ProcessView> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename();
        // Process folders are named by number; other entries under /proc are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process can end between the listing and the read, or keep its environment closed to
        // this user. The text is then empty and the scan goes on.
        ProcessView view{ReadFile(entry.path() / "cmdline"), ReadFile(entry.path() / "environ")};
        std::replace(view.commandLine.begin(), view.commandLine.end(), '\0', ' ');
        found.push_back(std::move(view));
    }
    return found;
}

TEST_F(DetailsPageTest, LaunchHandsTheUserToASecondHeadsetThroughItsEnvironment) {
    // A second headset of its own: its own data folder, no keyring, a scenario that waits for its
    // welcome screen and writes the scene down.
    std::filesystem::path folder = std::filesystem::path(simulator.settingsPath()).parent_path();
    // Starting from the first headset's settings keeps both on the same platform; just the data
    // folder and the app registry are replaced.
    nlohmann::json settings = nlohmann::json::parse(ReadFile(simulator.settingsPath()));
    // With a data folder of its own the second headset finds no sign-in left by the first, so the
    // user it shows has to come from the handoff.
    settings["dataFolder"] = (folder / "second-data").string();
    settings["launcher"]["registry"] = (folder / "second-data" / "apps").string();
    std::filesystem::path secondSettings = folder / "second-settings.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its permissions are set.
    std::ofstream(secondSettings) << settings.dump();
    std::filesystem::permissions(
        secondSettings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::path dump = folder / "second-welcome.json";
    // The existence of this file ends the wait further down, so one left from an earlier run must
    // go.
    std::filesystem::remove(dump);
    std::filesystem::path scenario = folder / "second.scenario";
    // The script waits for the button of the welcome screen, checks the name and that the PIN and
    // sync screens stay hidden, then writes the scene and quits. The dump comes near the end, so
    // its file marks the steps before it as passed through.
    std::ofstream(scenario) << "wait-interactable SignIn/Canvas_Welcome/ContinueButton 30\n"
                               "expect-text SignIn/Canvas_Welcome/ProfileName \"Ada Lindqvist\"\n"
                               "expect-active SignIn/Canvas_PIN no\n"
                               "expect-active SignIn/Canvas_Sync no\n"
                               "dump "
                            << dump.string()
                            << "\n"
                               "quit\n";
    // env(1) is no shell: the program and its arguments are fixed, the code travels in the
    // environment the launcher gives it.
    nlohmann::json program = {"/usr/bin/env",
                              "-u",
                              "DBUS_SESSION_BUS_ADDRESS",
                              "ORVEL_SETTINGS=" + secondSettings.string(),
                              ORVEL_APP_PATH,
                              "--headless",
                              "--frame-rate",
                              "120",
                              "--scenario",
                              scenario.string()};
    // Replaces the do-nothing program from the set-up under the same package name. It is written
    // before the page opens, so the page and the launch both find the new entry.
    std::ofstream(registry / "com.acme.hubapp.json") << nlohmann::json{{"program", program}}.dump();

    Open("L-1005");
    ASSERT_EQ(Right().LaunchLabel()->text, "Launch");
    // From here on, requests and log lines come from the launch itself, which the exact count and
    // the log search below depend on.
    simulator.ClearRequests();
    headset.Log().Clear();
    ASSERT_TRUE(Right().detailsLaunchButton->Click());

    // Command lines are collected over the whole wait, because the code to look for is not known
    // until the requests are read. The set keeps repeated sightings from piling up.
    std::set<std::string> commandLines;
    std::string secondEnvironment;
    // The condition scans the processes each time it is asked, since the environment of the second
    // headset can be read just while it runs. The limit of 60 seconds leaves room for the script's
    // own wait of 30.
    ASSERT_TRUE(headset.RunUntil(
        [&] {
            for (const ProcessView& process : Processes()) {
                commandLines.insert(process.commandLine);
                // The env wrapper carries the script's path in its command line too. Asking for a
                // line that begins with the app's path picks out the headset after env has
                // replaced itself with it.
                if (process.commandLine.find(scenario.string()) != std::string::npos &&
                    process.commandLine.rfind(ORVEL_APP_PATH, 0) == 0) {
                    secondEnvironment = process.environment;
                }
            }
            return std::filesystem::exists(dump);
        },
        std::chrono::seconds(60)));

    // One handoff start for the listing's asset, with the bearer token; the second headset
    // completed it with the code.
    std::string code;
    int starts = 0;
    for (const auto& request : simulator.Requests()) {
        if (request["path"] == "/orvel2-api/device/handoff/start") {
            ++starts;
            // The handoff is started for the asset, so the query holds "A-1005" and not the
            // listing's id.
            EXPECT_EQ(request["query"], "appId=A-1005");
            EXPECT_EQ(request["headers"]["Authorization"],
                      "Bearer " + Communications::Connection::AccessToken);
        }
        if (request["path"] == "/orvel2-api/device/handoff/complete") {
            // A request without a body is read as an empty object and gives an empty code, which
            // the length check below catches.
            code = nlohmann::json::parse(request.value("body", "{}"), nullptr, false)
                       .value("code", "");
        }
    }
    EXPECT_EQ(starts, 1);
    // The searches below mean something only with a real code: an empty one would be found in any
    // text, and a very short one could turn up by chance.
    ASSERT_GE(code.size(), 8u);
    auto scene = nlohmann::json::parse(ReadFile(dump), nullptr, false);
    // The second headset shows the name of the user signed in on the first, which is the visible
    // result of the handoff.
    EXPECT_NE(scene.dump().find("Ada Lindqvist"), std::string::npos);

    // The variable holds the organisation's domain, a colon and the code. Including the closing
    // zero byte makes sure that the value ends there and that nothing follows the code.
    EXPECT_NE(
        secondEnvironment.find(std::string("ORVEL_EXTRA_handoffCode=acme.test:") + code + '\0'),
        std::string::npos);
    // Covers the command lines of all processes seen during the wait, the launcher's child and the
    // env wrapper among them if a scan caught them.
    for (const std::string& commandLine : commandLines) {
        EXPECT_EQ(commandLine.find(code), std::string::npos) << "a command line shows the code";
    }
    // This is the first headset's log since just before the click, at every level and not just the
    // errors.
    for (const auto& entry : headset.Log().Entries()) {
        EXPECT_EQ(entry.message.find(code), std::string::npos) << "the log shows the code";
    }
}

}  // namespace
