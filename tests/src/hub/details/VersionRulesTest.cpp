// The version rules of the details page on their own: a tree row styled by its state chip, and
// the comparison tables' version title.

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/details/DetailsPrefab.h"
#include "src/hub/details/UI_ComparisonModel.h"
#include "src/hub/details/UI_ComparisonVideo.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_VersionSub.h"
#include "src/hub/listings/HubSprites.h"

#include "engine/core/Clock.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

namespace {

using engine::ui::Color;

// The template's own colour: the chip leaves it.
const Color KEEP{-1.0f, -1.0f, -1.0f, -1.0f};
// White at half alpha, expected on the version and remix icons of a dimmed row.
const Color DIM_ICON{1.0f, 1.0f, 1.0f, 0.5f};
// The number and title use different greys, so a mix-up between the two would show.
const Color DIM_NUMBER = Color{43.0f / 255.0f, 43.0f / 255.0f, 43.0f / 255.0f, 0.5f};
const Color DIM_TITLE = Color{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.5f};

// A missing sprite reads as an empty name, which lets the table below write "no sprite" as "".
std::string SpriteName(const std::shared_ptr<engine::ui::Sprite>& sprite) {
    return sprite ? sprite->Name() : "";
}

// Runs every chip through SetListVersionEnvironmentType on a fresh row and compares the whole look
// of the row, including the parts a chip should leave alone.
TEST(VersionRulesTest, ATreeRowTakesItsChipsLookByExactName) {
    // One expected look per chip. orgColor covers the remix icon too, since both icons are dimmed
    // together.
    struct Case {
        const char* chip;
        const char* environment;  // "": no sprite; "-": untouched
        bool orgSprite;           // the version icon keeps its sprite
        Color orgColor, numberColor, titleColor;
        bool titleShown;
        const char* status;  // nullptr: the status area stays hidden
        bool selectable;
    };
    // The chips do not follow one pattern. ModerationMyOrg shows the moderation sprite and a
    // status, while plain Moderation clears the sprite and shows no status. Suspended is the one
    // chip here that shows a status and still leaves the row selectable.
    const std::vector<Case> cases = {
        {"production", "UI_State_ProductionMyOrg", true, KEEP, KEEP, KEEP, true, nullptr, true},
        {"SandboxMyOrg", "UI_State_SandboxMyOrg", true, KEEP, KEEP, KEEP, true, nullptr, true},
        {"Locked", "UI_State_Locked", true, DIM_ICON, DIM_NUMBER, DIM_TITLE, true, nullptr, false},
        {"ArchivedMyOrg", "UI_State_ArchivedMyOrg", true, DIM_ICON, DIM_NUMBER, DIM_TITLE, true,
         nullptr, false},
        {"Archived", "UI_State_Archived", false, KEEP, DIM_NUMBER, KEEP, false, "Archived", false},
        {"ModerationMyOrg", "UI_State_Moderation", true, DIM_ICON, DIM_NUMBER, KEEP, false,
         "Under Moderation", false},
        {"Moderation", "", false, KEEP, DIM_NUMBER, KEEP, false, nullptr, false},
        {"Suspended", "UI_State_Suspended", true, KEEP, KEEP, KEEP, false, "Suspended", true},
        // Exact names only: other cases, unknown and absent chips change nothing.
        {"suspended", "-", true, KEEP, KEEP, KEEP, true, nullptr, true},
        {"SANDBOX", "-", true, KEEP, KEEP, KEEP, true, nullptr, true},
        {"", "-", true, KEEP, KEEP, KEEP, true, nullptr, true},
    };
    engine::ManualClock clock;
    engine::World world{clock};
    // Has to come before the Instantiate calls, which look the row up by its prefab path.
    RegisterVersionTreePrefabs();
    auto& right = world.CreateObject("Right").AddComponent<UI_DetailsRight>();
    // Takes sprites from the sheet by name, so that the tests can compare names instead of
    // pointers.
    auto status = [](const char* name) {
        return HubSprites::Find(HubSprites::LoadSheet("Sprites/UI_Statuses_1"), name);
    };
    // The component is added bare, without its prefab, so its sprites have to be set by hand.
    // Without them a chip would have nothing to put on the icon.
    right.archivedSprite = status("UI_State_Archived");
    right.archivedMyOrgSprite = status("UI_State_ArchivedMyOrg");
    right.lockedSprite = status("UI_State_Locked");
    right.moderationSprite = status("UI_State_Moderation");
    right.productionMyOrgSprite = status("UI_State_ProductionMyOrg");
    right.sanboxMyOrgSprite = status("UI_State_SandboxMyOrg");
    right.suspendedSprite = status("UI_State_Suspended");
    // A marker sprite that no chip uses. If it is still there afterwards, the chip did not touch
    // the icon.
    const auto untouched = status("UI_Remix");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.chip);
        // A new row for each case, because a chip changes colours and switches that would
        // otherwise carry over into the next case.
        engine::SceneObject* row = engine::Prefabs::Instantiate(world, "Prefabs/UI_VersionSub");
        ASSERT_NE(row, nullptr);
        row->SetActive(true);
        auto& sub = *row->GetComponent<UI_VersionSub>();
        // The template's colours have to be read before the chip is applied, as they are what KEEP
        // stands for in the checks.
        const Color orgBefore = sub.orgIcon->color, remixBefore = sub.remixIcon->color,
                    numberBefore = sub.versionNumber->color, titleBefore = sub.versionTitle->color;
        // Turns KEEP into the colour the row had before. For "Archived" the icon and title must
        // match their old colours while the number must be DIM_NUMBER.
        auto expected = [](Color wanted, Color before) { return wanted == KEEP ? before : wanted; };
        // Both icons start with the marker, so "cleared", "replaced" and "left alone" can be told
        // apart: an empty name, a state name or "UI_Remix".
        sub.environmentIcon->sprite = untouched;
        sub.orgIcon->sprite = untouched;
        right.SetListVersionEnvironmentType(item.chip, &sub);
        std::string environment = SpriteName(sub.environmentIcon->sprite);
        EXPECT_EQ(environment,
                  std::string(item.environment) == "-" ? "UI_Remix" : item.environment);
        // Checks for presence alone: Archived and Moderation take the version icon's sprite away,
        // the other chips leave one in place.
        EXPECT_EQ(sub.orgIcon->sprite != nullptr, item.orgSprite);
        EXPECT_EQ(sub.orgIcon->color, expected(item.orgColor, orgBefore));
        EXPECT_EQ(sub.remixIcon->color, expected(item.orgColor, remixBefore));
        EXPECT_EQ(sub.versionNumber->color, expected(item.numberColor, numberBefore));
        EXPECT_EQ(sub.versionTitle->color, expected(item.titleColor, titleBefore));
        EXPECT_EQ(sub.versionTitle->Owner().ActiveSelf(), item.titleShown);
        // The status text sits inside an area that is switched as a whole, so the parent is
        // checked here.
        EXPECT_EQ(sub.versionStatus->Owner().Parent()->ActiveSelf(), item.status != nullptr);
        if (item.status) EXPECT_EQ(sub.versionStatus->text, item.status);
        EXPECT_EQ(row->GetComponent<engine::ui::Toggle>()->interactable, item.selectable);
    }
}

// Suspended leaves a row selectable in the table above. Here it must not switch a disabled row
// back on, so the chip may leave the toggle as it is but not enable it.
TEST(VersionRulesTest, ARowDisabledBeforeItsChipStaysDisabled) {
    engine::ManualClock clock;
    engine::World world{clock};
    RegisterVersionTreePrefabs();
    auto& right = world.CreateObject("Right").AddComponent<UI_DetailsRight>();
    engine::SceneObject* row = engine::Prefabs::Instantiate(world, "Prefabs/UI_VersionSub");
    // Stands for a row disabled for some other reason before its chip is applied.
    row->GetComponent<engine::ui::Toggle>()->interactable = false;
    right.SetListVersionEnvironmentType("Suspended", row->GetComponent<UI_VersionSub>());
    EXPECT_FALSE(row->GetComponent<engine::ui::Toggle>()->interactable);
}

// A label counts as whole when each part after the first is a single "0", or when there is no
// further part. "2.0.0" and "3" get "V " with a space, "2.1.0" and "2.0.1" get "v" without one.
// "2.00" and "2." are not whole, while an empty label is.
TEST(VersionRulesTest, TheComparisonTitleWritesWholeVersionsWithACapitalV) {
    struct Case {
        const char* label;
        const char* title;
    };
    for (const Case& item : std::vector<Case>{{"2.0.0", "Pump - V 2.0.0"},
                                              {"2.1.0", "Pump - v2.1.0"},
                                              {"2.0.1", "Pump - v2.0.1"},
                                              {"3", "Pump - V 3"},
                                              {"2.00", "Pump - v2.00"},
                                              {"2.", "Pump - v2."},
                                              {"", "Pump - V "}}) {
        TQHubData::TQDetails details;
        details.versionName = "Pump";
        details.versionLabel = item.label;
        EXPECT_EQ(UI_ComparisonModel::VersionTitle(details), item.title) << item.label;
    }
}

// Fills the same tables twice, first without an original and then with one, to show that the left
// column follows the original and the right one this version.
TEST(VersionRulesTest, TheTablesCompareWithTheOriginalOrAnEmptyOne) {
    engine::ManualClock clock;
    engine::World world{clock};
    engine::SceneObject& object = world.CreateObject("Tables");
    // Makes a real text under the shared object and returns a handle to it. The tables are built
    // without their prefab, so each text they are checked on is wired by hand.
    auto text = [&](const char* name) {
        return engine::Handle<engine::ui::Text>(
            &engine::ui::MakeText(world, name, &object, "", {1, 1}, {0, 0}));
    };
    auto& model = object.AddComponent<UI_ComparisonModel>();
    model.versionRightText = text("VersionRight");
    model.polyCountLeftText = text("PolyLeft");
    model.polyCountRightText = text("PolyRight");
    model.texturesLeftText = text("TexturesLeft");
    model.texturesRightText = text("TexturesRight");
    model.animationsLeftText = text("AnimationsLeft");
    model.animationsRightText = text("AnimationsRight");
    auto& video = object.AddComponent<UI_ComparisonVideo>();
    video.viewsLeftText = text("ViewsLeft");
    video.viewsRightText = text("ViewsRight");
    video.typeLeftText = text("TypeLeft");
    video.typeRightText = text("TypeRight");

    // The name contains tags on purpose: it must appear letter for letter and not turn bold.
    // "VR360" is in capitals for the type check further down.
    auto details = HubRecordReader::ReadText<TQHubData::TQDetails>(
        R"({"versionName": "<b>Pump</b>", "versionLabel": "1.1", "polyCount": "900",
            "textures": false, "animations": true, "videoFormat": "VR360"})");
    ASSERT_TRUE(details) << details.ErrorText();
    // Without an original the left column reads as an empty version.
    model.PopulateTable(*details);
    // An empty version has an empty polygon count, not "0", and its missing textures read as "No".
    EXPECT_EQ(model.polyCountLeftText->text, "");
    EXPECT_EQ(model.texturesLeftText->text, "No");
    EXPECT_EQ(model.animationsRightText->text, "Yes");
    // PlainText gives what a reader sees, so the tags have to survive in it as ordinary
    // characters.
    EXPECT_EQ(model.versionRightText->PlainText(), "<b>Pump</b> - v1.1");

    // Starts from a default record and sets just the fields to be compared. Its textures are the
    // opposite of this version's, so swapped columns would fail.
    details->originalDetails = std::make_shared<TQHubData::TQDetails>();
    details->originalDetails->textures = true;
    details->originalDetails->polyCount = "400";
    details->originalDetails->videoFormat = "vr360";
    model.PopulateTable(*details);
    EXPECT_EQ(model.texturesLeftText->text, "Yes");
    EXPECT_EQ(model.texturesRightText->text, "No");
    EXPECT_EQ(model.polyCountLeftText->text, "400");
    // "vr360" exactly on this version only; the original's type shows as received.
    video.PopulateTable(*details);
    // The comparison is case sensitive, so "VR360" falls back to "Standard". On the left, "vr360"
    // passes through unchanged.
    EXPECT_EQ(video.typeRightText->text, "Standard");
    EXPECT_EQ(video.typeLeftText->text, "vr360");
    // Neither record gives a number of views, and both sides then show "0" and not an empty text.
    EXPECT_EQ(video.viewsLeftText->text, "0");
    EXPECT_EQ(video.viewsRightText->text, "0");
}

}  // namespace
