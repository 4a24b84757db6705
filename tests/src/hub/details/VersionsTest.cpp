// The versions of an asset end to end, against the local platform: the card's version list, the
// details page's version tree, the comparison tables of later versions and the services panel
// of apps.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubPanelTest.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/details/UI_DetailsLeft.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/details/UI_VersionMain.h"
#include "src/hub/details/UI_VersionSub.h"
#include "src/hub/details/UI_VersionTree.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using engine::SceneObject;
using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// Both prefixes serve twice: they pick requests out of the simulator's record through Paths, and
// they start the full paths the tests expect.
constexpr const char* VERSION_DETAILS = "/orvel2-api/listings/hub/version-details/";
constexpr const char* LISTING_DETAILS = "/orvel2-api/listings/details/";

std::string TextAt(const SceneObject& holder, const char* path) {
    SceneObject* found = holder.FindChild(path);
    auto* text = found ? found->GetComponent<engine::ui::Text>() : nullptr;
    return text ? text->PlainText() : "<none>";
}

// A null sprite gives an empty name, so comparing it with an expected sprite name fails the
// expectation rather than crashing the test.
std::string SpriteName(const std::shared_ptr<engine::ui::Sprite>& sprite) {
    return sprite ? sprite->Name() : "";
}

// Every test starts with the hub already open. The helpers look objects up anew on each call,
// because lists, rows and pages change while a test runs.
class VersionsTest : public hub_test::HubPanelTest {
protected:
    void SetUp() override {
        HubPanelTest::SetUp();
        OpenHub();
    }

    // Finds a card by the listing its dropdown currently stands for, not by the listing it first
    // showed. Once a version has been chosen that id changes, for instance from L-1001 to
    // L-1001-r, so a test takes the reference before choosing and keeps it.
    SceneObject& Card(const std::string& listingId) {
        for (const auto& card : UI_HubListings_V2::instance->Cards()) {
            auto* dropdown = card->GetComponent<UI_HubCard>()->versionDropdown->dropdown.Get();
            if (dropdown->associatedListing->listingId == listingId) return *card;
        }
        // A reference has to be returned even when nothing matches: the failure is recorded and
        // the first card stands in, so the test runs on against the wrong card. This needs at
        // least one card in the listings.
        ADD_FAILURE() << "no card for " << listingId;
        return *UI_HubListings_V2::instance->Cards().front();
    }
    UI_VersionDropdown& Versions(SceneObject& card) {
        return *card.GetComponent<UI_HubCard>()->versionDropdown;
    }
    // The rows of the open list, the template excluded.
    std::vector<SceneObject*> Rows(SceneObject& card) {
        // The list exists only while it is open, so a closed dropdown yields no rows. The pointers
        // belong to the open list and must not be used after it has gone. The content must hold at
        // least the template, since the first child is erased unconditionally.
        SceneObject* list = Versions(card).dropdown->List();
        if (list == nullptr) return {};
        std::vector<SceneObject*> rows = list->FindChild("Viewport/Content")->Children();
        rows.erase(rows.begin());
        return rows;
    }
    // The click only starts the opening: the list expands once the versions have been fetched,
    // hence the wait. A refused click returns false at once, without waiting.
    bool OpenList(SceneObject& card) {
        UI_DTDropdown& control = *Versions(card).dropdown;
        if (!control.Click()) return false;
        return headset.RunUntil([&] { return control.IsExpanded(); });
    }
    // Gives matching paths in the order of the simulator's record, repeats included, so tests can
    // check both the count and the first request. Everything since the last ClearRequests is
    // counted.
    std::vector<std::string> Paths(const std::string& prefix) {
        std::vector<std::string> paths;
        for (const auto& request : simulator.Requests()) {
            std::string path = request.value("path", "");
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test. A request without a path counts as an empty string and is
            // skipped.
            if (path.rfind(prefix, 0) == 0) paths.push_back(path);
        }
        return paths;
    }
    // The log line naming the asset's permission is taken as the sign that the details page has
    // loaded. The log is searched whole, so callers clear it before the opening; a line left from
    // an earlier opening of the same asset would end the wait at once.
    bool WaitForPermissions(const std::string& assetId) {
        return headset.RunUntil([&] {
            return headset.Log().Contains("\"permissionId\":\"PM-" + assetId + "\"",
                                          engine::LogLevel::Info);
        });
    }
    // A failed assertion in here leaves only this helper; the calling test goes on.
    void OpenDetails(const std::string& listingId) {
        headset.Log().Clear();
        ASSERT_TRUE(UI_HubDetails_V2::GetHubDetails(listingId, false));
        // The four digits after "L-" lead to the asset: "L-1017" gives "1017" and so "A-1017".
        ASSERT_TRUE(WaitForPermissions("A-" + listingId.substr(2, 4))) << listingId;
    }
    // Inactive objects are included, so the panel is found whether or not the page is showing at
    // that moment. It must exist, as the result is dereferenced unchecked.
    UI_DetailsLeft& Left() {
        return *headset.World().FindFirst<UI_DetailsLeft>(engine::IncludeInactive::Yes);
    }
    UI_VersionTree& Tree() {
        return *headset.World()
                    .FindFirst<UI_DetailsRight>(engine::IncludeInactive::Yes)
                    ->versionTree;
    }
};

TEST_F(VersionsTest, EveryClickFetchesTheVersionsAndListsThemLastFirstWithTheirChips) {
    SceneObject& card = Card("L-1001");
    ASSERT_TRUE(OpenList(card));
    auto threads = Paths("/orvel2-api/digital-threads/");
    // Exactly one request also shows that opening the hub fetched no versions by itself; the fetch
    // belongs to the click.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0],
              "/orvel2-api/digital-threads/A-1001/studioGroup/G-100/originId/1/limit/24/offset/0");

    // Major version 1: the original, its remix and eleven minor versions; 2: version 2.0.0,
    // which the list moves to the front.
    std::vector<SceneObject*> rows = Rows(card);
    // 1 row for 2.0.0, 1 for the original, 1 for the remix and 11 minor versions make 14. The
    // minor versions k = 0 to 10 therefore fill rows 3 to 13.
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(TextAt(*rows[0], "VersionNumber"), "2.0.0");
    EXPECT_EQ(TextAt(*rows[1], "VersionNumber"), "1.0.0");
    EXPECT_EQ(TextAt(*rows[1], "VersionTitle"), "Original");
    EXPECT_EQ(TextAt(*rows[2], "VersionNumber"), "1.1.0");

    // The chip text only labels failures through the trace; it is not compared with the row.
    // Selectable and overlay are separate: the Locked row cannot be chosen yet has no overlay,
    // while the row not shown in the hub has both.
    struct Case {
        std::size_t row;
        const char* chip;
        bool selectable, overlay, titleShown;
        const char* replaceText;  // nullptr: the replacement stays hidden
    };
    // Minor version k sits at row 3 + k.
    const std::vector<Case> cases = {
        {3, "production", true, false, true, nullptr},
        {5, "sandbox", true, false, true, nullptr},
        {7, "Locked", false, false, true, nullptr},
        {9, "ModerationMyOrg", false, false, false, "Under Moderation"},
        {10, "Archived", false, false, false, "Archived"},
        {11, "Moderation", false, false, false, nullptr},
        {12, "Suspended", true, false, false, "Suspended"},
        {13, "production, not shown in the hub", false, true, true, nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.chip);
        SceneObject& row = *rows[item.row];
        EXPECT_EQ(row.GetComponent<engine::ui::Toggle>()->interactable, item.selectable);
        EXPECT_EQ(row.FindChild("DisabledToggle")->ActiveSelf(), item.overlay);
        EXPECT_EQ(row.FindChild("VersionTitle")->ActiveSelf(), item.titleShown);
        EXPECT_EQ(row.FindChild("ReplaceTitle")->ActiveSelf(), item.replaceText != nullptr);
        // Guarded because a null expected text cannot be compared with a string; for those rows
        // the hidden replacement above is the whole check.
        if (item.replaceText)
            EXPECT_EQ(TextAt(row, "ReplaceTitle/ReplaceTitleText"), item.replaceText);
    }
    // One remix among the versions: every row shows its remix slot, only the remix row an icon.
    auto* remixRow = rows[2]->FindChild("RemixIcon")->GetComponent<engine::ui::Image>();
    auto* plainRow = rows[1]->FindChild("RemixIcon")->GetComponent<engine::ui::Image>();
    EXPECT_TRUE(remixRow->Owner().ActiveSelf());
    EXPECT_EQ(SpriteName(remixRow->sprite), "UI_Remix");
    EXPECT_TRUE(plainRow->Owner().ActiveSelf());
    EXPECT_EQ(plainRow->sprite, nullptr);
    EXPECT_EQ(plainRow->color.a, 0.0f);
    // The shown version starts selected; the list sits above its blocker.
    EXPECT_EQ(Versions(card).dropdown->Value(), 1);
    EXPECT_EQ(Versions(card).dropdownBlocker->layer, 5);

    // Closing and clicking again fetches again.
    engine::Handle<SceneObject> closed = Versions(card).dropdown->List();
    // The handle turns false once the list object is destroyed, so the second opening starts with
    // no old list around. The row pointers taken earlier are dead from here on.
    Versions(card).dropdown->Hide();
    ASSERT_TRUE(headset.RunUntil([&] { return !closed; })) << "the closed list goes";
    ASSERT_TRUE(OpenList(card));
    // The request record was not cleared in between, so the two openings add up to 2.
    EXPECT_EQ(Paths("/orvel2-api/digital-threads/").size(), 2u);
}

TEST_F(VersionsTest, ChoosingAVersionRefillsTheCardWhoseClickThenOpensThatVersion) {
    SceneObject& card = Card("L-1001");
    ASSERT_TRUE(OpenList(card));
    simulator.ClearRequests();
    // Row 2 is the remix, version 1.1.0, behind 2.0.0 at row 0 and the original at row 1.
    ASSERT_TRUE(Rows(card)[2]->GetComponent<engine::ui::Toggle>()->Click());
    UI_HubCard& parts = *card.GetComponent<UI_HubCard>();
    // The dropdown's listing changes only when the answer to the choice has been applied, so this
    // wait has to come before the face and the requests are checked.
    ASSERT_TRUE(headset.RunUntil(
        [&] { return Versions(card).dropdown->associatedListing->listingId == "L-1001-r"; }));
    // Comparing the whole vector also proves that one choice sends one request.
    EXPECT_EQ(Paths(VERSION_DETAILS),
              std::vector<std::string>{std::string(VERSION_DETAILS) +
                                       "L-1001-r/version/1.1.0/originId/1"});
    SceneObject& face = *Versions(card).selectedVersion;
    EXPECT_EQ(TextAt(face, "VersionNumber"), "1.1.0");
    EXPECT_EQ(TextAt(face, "VersionTitle"), parts.cardTitle->PlainText() + " v1.1.0");
    EXPECT_TRUE(face.FindChild("RemixIcon")->ActiveSelf());
    EXPECT_FALSE(Versions(card).dropdown->IsExpanded());

    simulator.ClearRequests();
    headset.Log().Clear();
    ASSERT_TRUE(card.GetComponent<engine::ui::Button>()->Click());
    // The remix L-1001-r belongs to the same asset as the original, so the permission line still
    // names A-1001. The path checked next is what tells the two versions apart.
    ASSERT_TRUE(WaitForPermissions("A-1001"));
    EXPECT_EQ(Paths(LISTING_DETAILS).front(), std::string(LISTING_DETAILS) + "L-1001-r/originId/1");
}

TEST_F(VersionsTest, OnlyTheLastChoiceRefillsTheCard) {
    SceneObject& card = Card("L-1001");
    ASSERT_TRUE(OpenList(card));
    // The first choice's answer is held back until the second has been made.
    ASSERT_TRUE(simulator.StallNextUntilReleased(std::string(VERSION_DETAILS) + "L-1001-r"));
    // Taken as a baseline, so requests given up earlier do not count towards the one expected
    // below.
    int abandoned = simulator.AbandonedCount();
    UI_VersionDropdown& versions = Versions(card);
    // SetValue takes the row index: 2 is the remix L-1001-r and 0 is L-1001-v2, the version moved
    // to the front.
    versions.dropdown->SetValue(2);
    // The first request must have reached the simulator and be held there before the second
    // choice; otherwise there might be no request in flight to give up.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    versions.dropdown->SetValue(0);
    ASSERT_TRUE(headset.RunUntil(
        [&] { return versions.dropdown->associatedListing->listingId == "L-1001-v2"; }));
    // The second choice gave the first one's request up: its answer can no longer arrive.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    // Released only after the request was abandoned, so the checks below see whether the held
    // answer still changes the card.
    ASSERT_TRUE(simulator.ReleaseStalls());
    EXPECT_EQ(versions.dropdown->associatedListing->listingId, "L-1001-v2");
    EXPECT_EQ(TextAt(*versions.selectedVersion, "VersionNumber"), "2.0.0");
}

TEST_F(VersionsTest, AFailedOrEmptyVersionListStaysClosed) {
    SceneObject& card = Card("L-1001");
    ASSERT_TRUE(simulator.FailNext("/orvel2-api/digital-threads/", 500, R"({"error":"down"})"));
    ASSERT_TRUE(Versions(card).dropdown->Click());
    // The list is closed before the answer arrives too, so the check that it stayed closed means
    // something only after the error has been logged.
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.Log().Contains(": HTTP Error: {\"error\":\"down\"}"); }));
    EXPECT_FALSE(Versions(card).dropdown->IsExpanded());

    // Assets with i % 16 == 2 have no versions at all.
    SceneObject& empty = Card("L-1003");
    // The failure was set for one request and is used up, so this click gets a real answer, an
    // empty one, and is told apart by its own log message.
    ASSERT_TRUE(Versions(empty).dropdown->Click());
    ASSERT_TRUE(headset.RunUntil([&] {
        return headset.Log().Contains("This asset has no versions", engine::LogLevel::Info);
    }));
    EXPECT_FALSE(Versions(empty).dropdown->IsExpanded());
}

TEST_F(VersionsTest, TheDetailsPageShowsTheTreeAndARowOpensItsVersion) {
    headset.Log().Clear();
    ASSERT_TRUE(Card("L-1001").GetComponent<engine::ui::Button>()->Click());
    ASSERT_TRUE(WaitForPermissions("A-1001"));
    UI_VersionTree& tree = Tree();
    ASSERT_EQ(tree.mainVersions.size(), 2u);
    auto& first = *tree.mainVersions[0]->GetComponent<UI_VersionMain>();
    auto& second = *tree.mainVersions[1]->GetComponent<UI_VersionMain>();
    // The tree holds the same 14 versions as the card's list, 13 + 1, but grouped by major version
    // with 1 first. The original is row 0, the remix row 1, and minor version k sits at 2 + k:
    // Locked, k = 4, is row 6 here and row 7 in the card's list.
    ASSERT_EQ(first.subVersions.size(), 13u);
    ASSERT_EQ(second.subVersions.size(), 1u);
    auto row = [](UI_VersionMain& block, std::size_t index) -> UI_VersionSub& {
        return *block.subVersions[index]->GetComponent<UI_VersionSub>();
    };
    auto toggle = [](UI_VersionSub& sub) { return sub.Owner().GetComponent<engine::ui::Toggle>(); };
    // Branches: start and end in a block of many rows, none for a single row.
    EXPECT_EQ(SpriteName(row(first, 0).versionBranch->sprite), "UI_VersionTree_BranchStart_1");
    EXPECT_EQ(SpriteName(row(first, 1).versionBranch->sprite), "UI_VersionTree_Branch_1");
    EXPECT_EQ(SpriteName(row(first, 12).versionBranch->sprite), "UI_VersionTree_BranchEnd_1");
    EXPECT_FALSE(row(second, 0).versionBranch->Owner().ActiveSelf());
    // The shown version's row is on; building opened nothing else.
    EXPECT_TRUE(toggle(row(first, 0))->IsOn());
    EXPECT_FALSE(toggle(row(first, 1))->IsOn());
    EXPECT_EQ(row(first, 1).listingId, "L-1001-r");
    // Locked and hidden minor versions cannot be chosen; a suspended one can.
    EXPECT_FALSE(toggle(row(first, 6))->interactable);  // Locked
    EXPECT_FALSE(toggle(row(first, 12))->interactable);
    EXPECT_TRUE(row(first, 12).disabledToggle->ActiveSelf());
    EXPECT_TRUE(toggle(row(first, 11))->interactable);  // Suspended
    EXPECT_EQ(row(first, 11).versionStatus->PlainText(), "Suspended");

    simulator.ClearRequests();
    headset.Log().Clear();
    // Kept purely for its identity: the same address after the click shows that the block was
    // reused and not built again.
    SceneObject* firstBlock = tree.mainVersions[0].Get();
    ASSERT_TRUE(toggle(row(first, 1))->Click());
    ASSERT_TRUE(WaitForPermissions("A-1001"));
    EXPECT_EQ(Paths(LISTING_DETAILS).front(), std::string(LISTING_DETAILS) + "L-1001-r/originId/1");
    EXPECT_EQ(Left().versionNameText->PlainText(),
              "1.1.0 " + row(first, 1).versionTitle->PlainText());
    // The tree stays as it was, with the chosen row on.
    EXPECT_EQ(tree.mainVersions[0].Get(), firstBlock);
    EXPECT_TRUE(toggle(row(first, 1))->IsOn());
    EXPECT_FALSE(toggle(row(first, 0))->IsOn());
}

TEST_F(VersionsTest, ALaterModelOrVideoVersionComparesWithTheOriginal) {
    struct Case {
        const char* listingId;
        bool model;
        std::vector<std::pair<const char*, const char*>> texts;
    };
    const std::vector<Case> cases = {
        // A model version 1.0: "V ", lighter original without textures.
        {"L-1017",
         true,
         {{"PolyCountLeftText", "8160"},
          {"PolyCountRightText", "12160"},
          {"TexturesLeftText", "No"},
          {"TexturesRightText", "Yes"}}},
        // A video version 2.3: "v"; this version is "vr360", the original as stored.
        {"L-1009",
         false,
         {{"ViewsLeftText", "0"}, {"TypeLeftText", "Standard"}, {"TypeRightText", "360"}}},
    };
    // The cases share one details page, so the second also checks that the model table left on by
    // the first is switched off again.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        OpenDetails(item.listingId);
        SceneObject& shown =
            item.model ? *Left().comparisonTableModel : *Left().comparisonTableVideo;
        SceneObject& hidden =
            item.model ? *Left().comparisonTableVideo : *Left().comparisonTableModel;
        // The shown table must be visible, which needs its parents active as well; the other one
        // must be switched off itself, whatever its parents do.
        EXPECT_TRUE(shown.ActiveInHierarchy());
        EXPECT_FALSE(hidden.ActiveSelf());
        for (const auto& [path, text] : item.texts) EXPECT_EQ(TextAt(shown, path), text) << path;
    }
    // Relies on the video case running last, as the table still holds its texts. The ending " -
    // v2.3" is 7 characters long, hence the cut.
    std::string title = TextAt(*Left().comparisonTableVideo, "VersionRightText");
    EXPECT_EQ(title.substr(title.size() - 7), " - v2.3");
    // An original version has nothing to compare with.
    OpenDetails("L-1007");
    // The video table was on for the previous listing, so this also covers hiding it when the page
    // moves on to an original.
    EXPECT_FALSE(Left().comparisonTableModel->ActiveSelf());
    EXPECT_FALSE(Left().comparisonTableVideo->ActiveSelf());
}

TEST_F(VersionsTest, TheServicesPanelListsAnAppsScopesAuthenticationFirst) {
    struct Case {
        const char* listingId;
        std::vector<std::string> used;  // after "Background", in this order
    };
    const std::vector<Case> cases = {
        {"L-1005", {"Service_Authentication", "Service_Profile"}},
        {"L-1015", {"Service_Authentication"}},
        // An unknown scope is left out.
        {"L-1025",
         {"Service_Authentication", "Service_SmartSearch", "Service_Leaderboard",
          "Service_Vaultrix"}},
        // No scope list at all.
        {"L-1035", {"Service_Authentication"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.listingId);
        // Cleared for each listing, or the app request of the previous one would satisfy the wait
        // below.
        simulator.ClearRequests();
        OpenDetails(item.listingId);
        SceneObject& panel = *Left().detailsServices;
        ASSERT_TRUE(headset.RunUntil([&] { return !Paths("/hub-api/app").empty(); }));
        // The opening left every icon unused; the app record's answer marks authentication
        // used whatever its scopes, last of all.
        auto* authentication =
            panel.FindChild("Services/Service_Authentication")->GetComponent<engine::ui::Image>();
        ASSERT_TRUE(headset.RunUntil([&] { return authentication->color.r == 1.0f; }));
        EXPECT_TRUE(panel.ActiveInHierarchy());
        // Read only after the wait, since the order of the children is part of what the answer
        // decides: used icons follow the background directly.
        std::vector<SceneObject*> icons = panel.FindChild("Services")->Children();
        ASSERT_EQ(icons.size(), 11u);
        EXPECT_EQ(icons[0]->name, "Background");
        for (std::size_t index = 0; index < item.used.size(); ++index)
            EXPECT_EQ(icons[index + 1]->name, item.used[index]) << index;
        // The background takes index 0, so n used icons fill 1 to n and the first unused one is at
        // n + 1. For L-1025 n is 4: icons 1 to 4 are used and 5 is the first dimmed one. A full
        // red channel marks an icon as used, a lower one as unused.
        auto* firstUnused = icons[item.used.size() + 1]->GetComponent<engine::ui::Image>();
        auto* lastUsed = icons[item.used.size()]->GetComponent<engine::ui::Image>();
        EXPECT_EQ(lastUsed->color.r, 1.0f);
        EXPECT_LT(firstUnused->color.r, 1.0f);
    }
}

}  // namespace
