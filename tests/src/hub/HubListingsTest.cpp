// The hub panel end to end: a headset signed in against the local platform opens the hub, pages
// through the catalogue, filters and sorts it, shows errors and fills its cards.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubPanelTest.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/requests/HubRequests.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/SceneDump.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using nlohmann::json;
using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

constexpr const char* SEARCH = "/orvel2-api/listings/search";
// The whole query is compared as one string, so the order of the parameters counts as much as
// their values. A hub with no type chosen and the newest-first sort sends this, which is why the
// Filter_All step further down expects it again.
constexpr const char* FIRST_QUERY =
    "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText=&page=1&"
    "limit=24"
    "&sort=chronological%20desc&showSandboxListings=false";

// Checks the listings browser from two sides: what the simulator was asked, through Searches, and
// what the panel holds, through CardTitles. ExpectedTitles links the two by putting the same query
// to the platform itself. The browser's state is read from statics, so it belongs to whichever hub
// was launched last.
class HubListingsTest : public hub_test::HubPanelTest {
protected:
    // Signs another headset in and gives it a tracking origin and a camera.
    void SignInWithRig(HeadsetHarness& fresh) {
        // Prefab registration is left out because the fixture's SetUp has already run it. The
        // camera keeps its default position here, so tests that use this rig should not check the
        // height of the panel.
        hub_test::SignIn(fresh, simulator);
        engine::SceneObject& origin = fresh.World().CreateObject("XR Origin");
        origin.AddComponent<engine::xr::XROrigin>();
        engine::SceneObject& camera = fresh.World().CreateObject("Main Camera", &origin);
        camera.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
        camera.AddComponent<engine::xr::Camera>();
    }

    // Dereferences the static instance without a check, so launch a hub before calling this. After
    // a launch on a second headset it means that headset's browser.
    UI_HubListings_V2& Browser() { return *UI_HubListings_V2::instance; }

    bool WaitForPage() {
        // The flag is also true while an earlier page is still standing. After a scroll, wait for
        // the new request to show up first, or this returns at once for the old page.
        return headset.RunUntil([] { return UI_HubListings_V2::fullyPopulated; });
    }

    // Matches the path exactly, so picture and details requests do not count. The list covers
    // everything since the last ClearRequests, including searches a test sends itself through
    // ExpectedTitles.
    std::vector<json> Searches() {
        std::vector<json> found;
        for (const json& request : simulator.Requests()) {
            if (request["path"] == SEARCH) found.push_back(request);
        }
        return found;
    }

    // The listings of a search answer that get cards, as the platform answers it right now.
    std::vector<std::string> ExpectedTitles(const std::string& query) {
        // This is a real search that lands in the simulator's request log. Read or count Searches
        // before calling this, or clear the log afterwards, as the tests below do.
        engine::net::HttpResponse answer =
            headset.Value(HubRequests::Send(HubRequests::HubUrl(std::string(SEARCH) + "?" + query)))
                .value_or(engine::net::HttpResponse{});
        std::vector<std::string> titles;
        // Listing types outside this set get no card. A page of 24 listings with some documents
        // among them therefore gives fewer than 24 titles.
        const std::set<std::string> shown = {"image", "threeDModel", "audio", "video", "app"};
        json body = json::parse(answer.text);
        for (const json& listing : body["listings"]) {
            if (shown.count(listing["assetType"])) titles.push_back(listing["name"]);
        }
        return titles;
    }

    std::vector<std::string> CardTitles() {
        std::vector<std::string> titles;
        for (const auto& card : Browser().Cards()) {
            // Empty entries are skipped, so the result can be shorter than the card list itself.
            if (card) titles.push_back(card->GetComponent<UI_HubCard>()->cardTitle->PlainText());
        }
        return titles;
    }

    void Click(const std::string& toggleName) {
        engine::SceneObject* object = headset.World().Find(toggleName);
        // A failed ASSERT leaves Click but not the test that called it, so the test goes on to its
        // next wait. The toggle's name is printed to show which click went wrong.
        ASSERT_NE(object, nullptr) << toggleName;
        ASSERT_TRUE(object->GetComponent<engine::ui::Toggle>()->Click());
    }
};

TEST_F(HubListingsTest, FirstSearchPagesOnScrollAndStopsAtAnEmptyPage) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    auto searches = Searches();
    // Exactly one search means that opening the hub and filling page 1 did not already trigger
    // page 2.
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0]["query"], FIRST_QUERY);
    EXPECT_EQ(searches[0]["host"], "hub.acme.test");
    EXPECT_EQ(searches[0]["headers"]["Authorization"],
              "Bearer " + Communications::Connection::AccessToken);
    auto expected = ExpectedTitles(FIRST_QUERY);
    EXPECT_LT(expected.size(), 24u);  // the page holds documents, which get no card
    EXPECT_EQ(CardTitles(), expected);

    // Frames at the top ask for nothing; reaching the bottom asks for page 2 once. (The expected
    // titles came from a search of the test's own.)
    simulator.ClearRequests();
    // The predicate is never true, so this simply runs frames for 200 ms and the result is
    // ignored. It gives an unwanted search time to show up before the count is checked.
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Searches().size(), 0u);
    Browser().hubScroll->SetVerticalNormalizedPosition(0.0f);
    // Waiting for the request before the page matters, because fullyPopulated may still be true
    // from page 1 in the first frames after the scroll.
    ASSERT_TRUE(headset.RunUntil([&] { return Searches().size() == 1; }));
    ASSERT_TRUE(WaitForPage());
    EXPECT_NE(Searches()[0]["query"].get<std::string>().find("&page=2&"), std::string::npos);
    // Going back to the top takes the view away from the bottom, where the browser would ask for
    // page 3. The count then shows that page 2 was asked for once and nothing followed it.
    Browser().hubScroll->SetVerticalNormalizedPosition(1.0f);
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Searches().size(), 1u);

    // Scroll to the end: an empty page stops paging for good.
    ASSERT_TRUE(headset.RunUntil([&] {
        // The position is set again in every frame because a loaded page makes the content longer,
        // and the old bottom is then no longer the end.
        Browser().hubScroll->SetVerticalNormalizedPosition(0.0f);
        return UI_HubListings_V2::allContentSeen;
    }));
    std::size_t asked = Searches().size();
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Searches().size(), asked);
    // Page 4 is the empty one. The counter names the next page to ask for and moves on after an
    // empty answer too, so it ends at 5 although page 5 is not requested.
    EXPECT_NE(Searches().back()["query"].get<std::string>().find("&page=4&"), std::string::npos);
    EXPECT_EQ(UI_HubListings_V2::currentPage, 5);
    // CardTitles leaves out empty entries, so equal sizes mean that each entry in the list still
    // points to a card.
    EXPECT_EQ(Browser().Cards().size(), CardTitles().size());
}

TEST_F(HubListingsTest, FilterAndSortTogglesReplaceTheCards) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    struct Step {
        const char* toggle;
        const char* query;
    };
    // The steps build on each other, so their order matters. The model filter stays in the query
    // through the three sorts, and Filter_All gives FIRST_QUERY again only because SortNewest ran
    // just before it.
    const std::vector<Step> steps = {
        {"Filter_threeDModel",
         "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText="
         "&listingType=threeDModel&page=1&limit=24&sort=chronological%20desc&showSandboxListings="
         "false"},
        {"SortAlphabeticalA-Z",
         "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText="
         "&listingType=threeDModel&page=1&limit=24&sort=alphabetical%20asc&showSandboxListings="
         "false"},
        {"SortAlphabeticalZ-A",
         "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText="
         "&listingType=threeDModel&page=1&limit=24&sort=alphabetical%20desc&showSandboxListings="
         "false"},
        {"SortNewest",
         "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText="
         "&listingType=threeDModel&page=1&limit=24&sort=chronological%20desc&showSandboxListings="
         "false"},
        {"Filter_All", FIRST_QUERY},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.toggle);
        // Drops the previous step's searches, including the one ExpectedTitles sent, so that a
        // count of 1 below can only come from this click.
        simulator.ClearRequests();
        Click(step.toggle);
        // Both conditions are needed: the flag alone could still describe the old cards, and the
        // request alone says nothing about its answer.
        ASSERT_TRUE(headset.RunUntil(
            [&] { return Searches().size() == 1 && UI_HubListings_V2::fullyPopulated; }));
        EXPECT_EQ(Searches()[0]["query"], step.query);
        EXPECT_EQ(CardTitles(), ExpectedTitles(step.query));
        // A new filter or sort starts again at page 1, and the answer moves the counter to 2. A
        // counter that ran on from the step before would be higher.
        EXPECT_EQ(UI_HubListings_V2::currentPage, 2);
    }
}

TEST_F(HubListingsTest, TheChosenTypeAndSortShowTheirSelectedLook) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    // A toggle counts as chosen when its normal colour equals its selected colour, which keeps it
    // highlighted while nothing points at it.
    auto chosen = [&](const char* name) {
        const auto& colors = headset.World().Find(name)->GetComponent<engine::ui::Toggle>()->colors;
        return colors.normalColor == colors.selectedColor;
    };
    EXPECT_TRUE(chosen("Filter_All"));
    EXPECT_TRUE(chosen("SortNewest"));
    Click("Filter_video");
    Click("SortAlphabeticalZ-A");
    // No frames run between the clicks and these checks, so the colours have to change within the
    // click itself. Type and sort are separate groups: choosing the sort must leave Filter_video
    // highlighted.
    for (const char* name : {"Filter_video", "SortAlphabeticalZ-A"}) EXPECT_TRUE(chosen(name));
    for (const char* name : {"Filter_All", "Filter_image", "SortNewest", "SortAlphabeticalA-Z"})
        EXPECT_FALSE(chosen(name)) << name;
}

TEST_F(HubListingsTest, AReopenedHubStandsWhereItStoodWhateverTheCardsBelowTheFold) {
    OpenHub();
    engine::SceneObject& panel = *headset.World().Find("UI_ORVEL_Hub");
    // Copied by value, since the same object is read again after the relaunch. The panel reference
    // is used across the close as well, so the test needs CloseUI to keep the object alive.
    const glm::vec3 first = panel.transform.Position();
    // Three pages of cards, most of them far below the scroll view's bottom.
    for (int page = 2; page <= 3; ++page) {
        ASSERT_TRUE(headset.RunUntil([&] {
            Browser().hubScroll->SetVerticalNormalizedPosition(0.0f);
            return UI_HubListings_V2::fullyPopulated && UI_HubListings_V2::currentPage > page;
        }));
    }
    // Three pages hold at most 72 listings, less the documents. More than 40 cards makes sure the
    // content is far taller than the view before the hub is closed.
    ASSERT_GT(Browser().Cards().size(), 40u);
    UIManager::instance().CloseUI("UI_ORVEL_Hub");
    auto reopened = UIManager::instance().LaunchUI("UI_ORVEL_Hub", false);
    ASSERT_TRUE(headset.RunUntil([&] { return reopened.IsDone(); }));
    ASSERT_TRUE(reopened.Result());
    EXPECT_NEAR(panel.transform.Position().y, first.y, 1e-4);
    // The fixture puts the camera 1.6 m up, so this is head height. The line above catches a shift
    // between the two openings, this one a panel that stood wrong both times.
    EXPECT_NEAR(panel.transform.Position().y, 1.6f, 1e-4);
}

TEST_F(HubListingsTest, AnOlderSearchAnsweringLateAddsNoCards) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    ASSERT_TRUE(simulator.StallNextUntilReleased(SEARCH));
    // The count runs on through the simulator's life, so the test compares against its value
    // before the click and not against zero.
    int abandoned = simulator.AbandonedCount();
    Click("Filter_audio");
    // The audio search must have reached the platform before the next click. Otherwise the stall,
    // which takes the next matching search, could catch the sort's search instead.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    Click("SortAlphabeticalA-Z");
    ASSERT_TRUE(WaitForPage());
    std::vector<std::string> shown = CardTitles();
    // The newer search gave the older one up: its answer can no longer arrive.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    ASSERT_TRUE(simulator.ReleaseStalls());
    EXPECT_EQ(CardTitles(), shown);
    // Alphabetical order shows that the cards come from the second search, as the first one still
    // asked for newest first. A counter of 2 shows that one answer was applied; a second would
    // have moved it to 3.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(UI_HubListings_V2::currentPage, 2);
}

TEST_F(HubListingsTest, SearchFailuresShowTheirTextsWithTryAgain) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    // The cases fail at three stages: the platform answers with a 500, the host name cannot be
    // reached, and the body arrives but cannot be decoded. Each stage has its own text on the
    // error screen.
    const std::vector<Case> cases = {
        {"server error", [&] { simulator.FailNext(SEARCH, 500, R"({"error_code":"5000"})"); },
         "There was a server error. Please try again."},
        {"connection error", [] { Communications::Connection::env = "no domain!"; },
         "There was a connection error."},
        {"data-processing error", [&] { simulator.GarbleNext(SEARCH, "not gzip at all"); },
         "There was an issue processing your request. Please try again."},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        HeadsetHarness fresh{simulator};
        SignInWithRig(fresh);
        // The fault is set up after the sign-in so that it hits the hub's first search. The broken
        // domain would otherwise stop the sign-in itself.
        entry.arrange();
        auto launch = UIManager::instance().LaunchUI("UI_ORVEL_Hub", false);
        engine::SceneObject* screen = nullptr;
        ASSERT_TRUE(fresh.RunUntil([&] {
            screen = fresh.World().Find("Canvas_Hub/Error/ErrorScreen");
            return screen != nullptr;
        }));
        EXPECT_EQ(fresh.World()
                      .Find("ErrorScreen/ErrorMessage")
                      ->GetComponent<engine::ui::Text>()
                      ->PlainText(),
                  entry.message);
        EXPECT_EQ(fresh.World().Find("Button_Close/Text")->GetComponent<engine::ui::Text>()->text,
                  "Try Again");
        EXPECT_TRUE(fresh.World().Find("ErrorScreen/Button_Relaunch") != nullptr);
        EXPECT_TRUE(Browser().Cards().empty());
        EXPECT_FALSE(UI_HubListings_V2::fullyPopulated);
        // The domain is a static shared by the headsets of the process, so the changed value has
        // to be put back before anything else connects.
        Communications::Connection::env = "acme.test";
    }
}

TEST_F(HubListingsTest, AnAnswerWithoutAListingsArrayIsLoggedAndChangesNothing) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    // The bodies fail in different ways: no JSON, JSON without the key, and the key holding an
    // object where an array is needed. All come with status 200, so the browser has to notice the
    // problem in the content.
    for (const char* body : {"not json at all", R"({"total":3})", R"({"listings":{}})"}) {
        SCOPED_TRACE(body);
        // The same messages are logged in every round, so without this the second round would find
        // those of the first and stop waiting too early.
        headset.Log().Clear();
        simulator.FailNext(SEARCH, 200, body);
        Click("Filter_video");
        ASSERT_TRUE(headset.RunUntil([&] {
            return headset.Log().Contains(": Error: the answer has no \"listings\" array",
                                          engine::LogLevel::Error);
        }));
        EXPECT_TRUE(
            headset.Log().Contains(std::string(": HTTP Error: ") + body, engine::LogLevel::Error));
        EXPECT_EQ(headset.World().Find("Canvas_Hub/Error/ErrorScreen"), nullptr);
        // The clear before the search set page 1 and removed the cards; the answer adds nothing.
        EXPECT_EQ(UI_HubListings_V2::currentPage, 1);
        EXPECT_FALSE(UI_HubListings_V2::fullyPopulated);
        EXPECT_FALSE(UI_HubListings_V2::allContentSeen);
        EXPECT_TRUE(Browser().Cards().empty());
        // Loads a good page between the rounds, so that the next Filter_video click is again a
        // change of type and the next checks do not start from an already empty browser.
        Click("Filter_All");
        ASSERT_TRUE(WaitForPage());
    }
}

TEST_F(HubListingsTest, AStalledSearchEndsAsAConnectionErrorAtTheStallLimit) {
    // Uses a headset of its own because the one-second stall limit comes from the settings it is
    // built with. The fixture's headset keeps the usual ones.
    HeadsetHarness fresh{
        simulator.SettingsWith("stall-limit", {{"http", {{"stallTimeoutSeconds", 1}}}})};
    SignInWithRig(fresh);
    ASSERT_TRUE(simulator.StallNextUntilReleased(SEARCH));
    int abandoned = simulator.AbandonedCount();
    auto launch = UIManager::instance().LaunchUI("UI_ORVEL_Hub", false);
    engine::SceneObject* message = nullptr;
    ASSERT_TRUE(fresh.RunUntil([&] {
        message = fresh.World().Find("ErrorScreen/ErrorMessage");
        // The message object can exist before it is shown or filled in, so the wait also asks for
        // it to be active and to have text.
        return message != nullptr && message->ActiveInHierarchy() &&
               !message->GetComponent<engine::ui::Text>()->text.empty();
    }));
    EXPECT_EQ(message->GetComponent<engine::ui::Text>()->PlainText(),
              "There was a connection error.");
    EXPECT_TRUE(fresh.Log().Contains(": Error: Request timeout", engine::LogLevel::Error));
    // The headset gave up and closed its connection; the platform was still holding the search.
    EXPECT_TRUE(fresh.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    EXPECT_TRUE(Browser().Cards().empty());
}

// Follows a path of child names through a scene dump.
const json* DumpChild(const json& node, const std::string& path) {
    const json* current = &node;
    std::size_t start = 0;
    // For "CardType/TypeLabel" the first pass finds the slash at 8, steps into CardType and sets
    // start to 9. The second finds no slash, takes the rest as the name and ends the loop. A
    // missing step gives null, and among children of the same name the last one wins.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const json* next = nullptr;
        auto children = current->find("children");
        if (children == current->end()) return nullptr;
        for (const json& child : *children) {
            if (child["name"] == name) next = &child;
        }
        if (next == nullptr) return nullptr;
        current = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return current;
}

const json* Component(const json* node, const char* type) {
    // Passing null through lets a call wrap DumpChild directly. With several components of one
    // type, the first is returned.
    if (node == nullptr) return nullptr;
    auto components = node->find("components");
    if (components == node->end()) return nullptr;
    for (const json& component : *components) {
        if (component["type"] == type) return &component;
    }
    return nullptr;
}

TEST_F(HubListingsTest, CardContentsFollowTheirListings) {
    OpenHub();
    ASSERT_TRUE(WaitForPage());
    // Show sandbox listings too: the sandbox switch, then the sort that is on again.
    Click("SandboxSwitch");
    // Cleared between the two clicks so that the count below is about the sort's search, which
    // must already carry the sandbox setting.
    simulator.ClearRequests();
    Click("SortNewest");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return Searches().size() == 1 && UI_HubListings_V2::fullyPopulated; }));
    ASSERT_NE(Searches()[0]["query"].get<std::string>().find("showSandboxListings=true"),
              std::string::npos);

    struct Row {
        const char* card;
        const char* title;
        const char* typeLabel;
        const char* iconHolder;  // the holder shown
        const char* sprite;      // its "Image" sprite, or nullptr when the picture shows
        bool chip;               // the CUI chip
        const char* versionTitle;
        const char* versionIcon;
        bool sandboxBanner;
        const char* kelb;
        const char* badge;
        bool remix;
    };
    // A null sprite means that the holder shows its RawImage, while a named one means that the
    // Image stands in its place, as for audio on Card_3 and the loading error on Card_6. Card_5 is
    // the one app, with the AppIcon holder and the chip.
    const std::vector<Row> rows = {
        {"Card_1", "Forklift Safety 01", "Image", "PreviewImage", nullptr, false, "Original",
         "UI_Version_CertifiedMyOrg", false, "KELB Compatible", "UI_Access_Key", false},
        {"Card_2", "Generator Inspection 02", "Model", "PreviewImage", nullptr, false, "Original",
         "UI_Version_CertifiedMyOrg", false, "KELB Incompatible", "UI_Access_Key", false},
        {"Card_3", "Reactor Assembly 03", "Audio", "PreviewImage", "UI_ListingType_Audio_1", false,
         "Reactor Assembly 03 v2.2", "UI_Version_NotCertifiedAuthoritativeMyOrg", false,
         "KELB Compatible", "UI_Access_Key", false},
        {"Card_4", "Pump Maintenance 04", "Video", "PreviewImage", nullptr, false, "Original",
         "UI_Version_NotCertified", false, "KELB Incompatible", "UI_Access_Lock", true},
        {"Card_5", "Drill Safety 05", "App", "AppIcon", nullptr, true, "Original",
         "UI_Version_Certified", false, "KELB Compatible", "UI_Access_Key", false},
        {"Card_6", "Ladder Inspection 06", "Image", "PreviewImage", "UI_ImageLoadingError_1", false,
         "Ladder Inspection 06 v2.0", "UI_Version_Certified", true, "KELB Incompatible",
         "UI_Access_Key", false},
    };
    // The rows are checked against one snapshot, so they describe the same frame. The content and
    // card pointers point into this object, which has to stay alive and unchanged until the loop
    // ends.
    json dump = engine::DumpScene(headset.World());
    const json* content = nullptr;
    for (const json& root : dump["objects"]) {
        if (root["name"] == "UI_ORVEL_Hub")
            content = DumpChild(root, "Canvas_Hub/Browser/HubScroll/Viewport/Content");
    }
    ASSERT_NE(content, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.card);
        const json* card = DumpChild(*content, row.card);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ((*Component(DumpChild(*card, "CardTitle"), "Text"))["text"], row.title);
        EXPECT_EQ((*Component(DumpChild(*card, "CardType/TypeLabel"), "Text"))["text"],
                  row.typeLabel);
        // For Card_5 the shown holder is AppIcon, so PreviewImage must be hidden; for the other
        // rows it is the reverse.
        const char* otherHolder =
            std::string(row.iconHolder) == "AppIcon" ? "PreviewImage" : "AppIcon";
        EXPECT_TRUE((*DumpChild(*card, row.iconHolder))["active"]);
        EXPECT_FALSE((*DumpChild(*card, otherHolder))["active"]);
        const json* image = DumpChild(*card, std::string(row.iconHolder) + "/Image");
        const json* raw = DumpChild(*card, std::string(row.iconHolder) + "/RawImage");
        if (row.sprite) {
            EXPECT_TRUE((*image)["active"]);
            EXPECT_EQ((*Component(image, "Image"))["sprite"], row.sprite);
            EXPECT_FALSE((*raw)["active"]);
        } else {
            EXPECT_FALSE((*image)["active"]);
            EXPECT_TRUE((*raw)["active"]);
        }
        EXPECT_EQ((*DumpChild(*card, "Classification"))["active"], row.chip);
        if (row.chip) {
            EXPECT_EQ(
                (*Component(
                    DumpChild(*card, "Classification/ClassificationBackground/ClassificationText"),
                    "Text"))["text"],
                "CUI");
        }
        EXPECT_EQ((*Component(DumpChild(*card, "VersionDropdown/SelectedVersion/VersionTitle"),
                              "Text"))["text"],
                  row.versionTitle);
        EXPECT_EQ((*Component(DumpChild(*card, "VersionDropdown/SelectedVersion/VersionIcon"),
                              "Image"))["sprite"],
                  row.versionIcon);
        EXPECT_EQ((*DumpChild(*card, "VersionDropdown/SelectedVersion/RemixIcon"))["active"],
                  row.remix);
        EXPECT_EQ((*DumpChild(*card, "SandboxBanner"))["active"], row.sandboxBanner);
        EXPECT_EQ((*Component(DumpChild(*card, "KELBCompatibility/HoverTip/CompatibilityText"),
                              "Text"))["text"],
                  row.kelb);
        EXPECT_EQ((*Component(DumpChild(*card, "PermissionsAccess"), "Image"))["sprite"],
                  row.badge);
    }
}

TEST_F(HubListingsTest, AtMostThreeImageFetchesAndASharedIconIsFetchedOnce) {
    // Every picture download waits until released, so fetches pile up as far as the loader lets
    // them.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/files/", -1));
    OpenHub();
    // The page counts as populated although its pictures are still held back, so fullyPopulated
    // says nothing about images.
    ASSERT_TRUE(WaitForPage());
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 3; }));
    // Reaching three does not prove a limit. The highest count over another 500 ms of frames does,
    // since a fourth download would show up in it.
    int most = 0;
    headset.RunUntil(
        [&] {
            most = std::max(most, simulator.StalledCount());
            return false;
        },
        std::chrono::milliseconds(500));
    EXPECT_EQ(most, 3);
    EXPECT_EQ(UI_ImageLoader::Instance->FetchesInFlight(), 3u);
    ASSERT_TRUE(simulator.ClearFaults());

    // Every card whose listing names a picture ends up showing it.
    auto pending = [&] {
        for (const auto& card : Browser().Cards()) {
            auto* hubCard = card->GetComponent<UI_HubCard>();
            // Cards without a Company child, or whose listing has no orgIcon, are not waited for,
            // because they have no icon to load and would hold the wait until its time limit.
            if (!hubCard->companyIcon->texture && card->FindChild("Company") &&
                hubCard->versionDropdown->dropdown->associatedListing->orgIcon) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(headset.RunUntil([&] { return !pending(); }, std::chrono::seconds(20)));
    std::map<std::string, int> asked;
    for (const json& request : simulator.Requests()) {
        std::string path = request["path"];
        // The prefix is 33 characters long, so the rest of the path is the image's key, such as
        // 9001. These are the requests for an image's address, counted per key.
        if (path.rfind("/orvel2-api/media/image/imageURL/", 0) == 0) ++asked[path.substr(33)];
    }
    // Makes sure the shared icon was asked for at all, as the loop below would pass on an empty
    // map.
    ASSERT_TRUE(asked.count("9001"));
    for (const auto& [key, count] : asked) EXPECT_EQ(count, 1) << key;
    std::set<std::uint64_t> acmeTextures;
    int acmeCards = 0;
    for (const auto& card : Browser().Cards()) {
        auto* hubCard = card->GetComponent<UI_HubCard>();
        if (hubCard->companyName->text == "Acme Training") {
            ++acmeCards;
            acmeTextures.insert(hubCard->companyIcon->texture->Id());
        }
    }
    // One texture among several cards shows that they share it. With a single Acme card the check
    // below would hold without proving that.
    EXPECT_GT(acmeCards, 1);
    EXPECT_EQ(acmeTextures.size(), 1u);
}

}  // namespace
