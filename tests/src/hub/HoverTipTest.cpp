// The access badge's hover tip, made by the first hover of its card: one level per audience
// through the audience aliases, and the signed-in user's picture.

#include "src/hub/HubPrefabs.h"
#include "src/hub/data/HubRecordReader.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/permissions/UI_PermissionsAccess.h"
#include "src/hub/permissions/UI_PermissionsHoverAccess.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"
#include "src/signin/connection/Communications.h"

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds a world with one hub card, takes the hover tip inside it and feeds it access
// rights parsed from JSON by the hub's record reader. Two helpers then find a label by its owner's
// name and read back the sprite and colour it now has. The signed-in profile is static state
// outside the fixture, so the picture test fills it and teardown empties it.
const engine::ui::Color TEAL = engine::ui::Color::FromBytes(0, 187, 201);

class HoverTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHubPrefabs();
        engine::SceneObject* card = engine::Prefabs::Instantiate(world, "Prefabs/UI_HubCard");
        ASSERT_NE(card, nullptr);
        world.Step(0.02);
        // The tip of an open listing's badge, made by its first hover.
        UI_PermissionsAccess* badge = card->GetComponent<UI_HubCard>()->permissionsAccess.Get();
        auto open = std::make_shared<TQHubData::TQListing>();
        open->isUnlocked = true;
        badge->SetAccess(open);
        ASSERT_TRUE(badge->Owner().GetComponent<engine::ui::EventTrigger>()->Invoke(
            engine::ui::EventTriggerType::PointerEnter));
        engine::SceneObject* shown = card->FindChild("PermissionsAccess/HoverTipAccess");
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->ActiveInHierarchy());
        tip = shown->GetComponent<UI_PermissionsHoverAccess>();
    }
    void TearDown() override { Communications::Connection::userProfile.reset(); }

    // A label without a sprite gives an empty string and a missing label gives a marker, so the
    // two cases stay distinct in a failure message.
    std::string LevelOf(const char* label) {
        for (const auto& handle : tip->permissionsLabels) {
            if (handle->Owner().name != label) continue;
            const auto& sprite = handle->labelStatus->sprite;
            return sprite ? sprite->Name() : "";
        }
        return "<no label>";
    }
    engine::ui::Color ColorOf(const char* label) {
        for (const auto& handle : tip->permissionsLabels) {
            if (handle->Owner().name == label) return handle->labelStatus->color;
        }
        return {};
    }
    // The argument is spliced in as raw JSON, so a caller can pass an array or null. A failed
    // parse ends only this helper, leaving the tip as it was.
    void Set(const char* rights) {
        auto listing = HubRecordReader::ReadText<TQHubData::TQListing>(
            std::string(R"({"accessRights": )") + rights + "}");
        ASSERT_TRUE(listing) << listing.ErrorText();
        tip->SetPermissions(listing->accessRights);
    }

    // Declared before the world, which is constructed from it and destroyed first.
    engine::ManualClock clock;
    engine::World world{clock};
    UI_PermissionsHoverAccess* tip = nullptr;
};

TEST_F(HoverTipTest, EachAudienceShowsItsLevelUnderItsAlias) {
    std::string untouched = LevelOf("Label_User");
    // Levels do not rank by size: 5 shows All, while both 3 and 6 show Limited.
    Set(R"([{"audience_desc": "Gov", "access_right_level": 5},
            {"audience_desc": "Contractors", "access_right_level": 3},
            {"audience_desc": "Others", "access_right_level": 0},
            {"audience_desc": "Public", "access_right_level": 6},
            {"audience_desc": "Aliens", "access_right_level": 5}])");
    struct Case {
        const char* label;
        const char* level;
    };
    for (const Case& item : std::vector<Case>{{"Label_Company", "UI_Level_All"},
                                              {"Label_Partners", "UI_Level_Limited"},
                                              {"Label_Custom", "UI_Level_None"},
                                              {"Label_Public", "UI_Level_Limited"}}) {
        EXPECT_EQ(LevelOf(item.label), item.level) << item.label;
        // The tip writes every level in teal, none included.
        EXPECT_EQ(ColorOf(item.label), TEAL) << item.label;
    }
    // An audience without a label changes nothing.
    EXPECT_EQ(LevelOf("Label_User"), untouched);

    // "Members" is the company too: the later entry wins.
    Set(R"([{"audience_desc": "Members", "access_right_level": -2}])");
    // The company label showed All after the first call, so None proves that the alias was applied
    // and that a negative level counts as none.
    EXPECT_EQ(LevelOf("Label_Company"), "UI_Level_None");
}

TEST_F(HoverTipTest, AbsentRightsAndTheUsersPicture) {
    Set("null");
    EXPECT_EQ(tip->profilePicture->texture, nullptr);
    auto picture = std::make_shared<engine::av::Texture>(2, 2);
    // The signed-in profile holds the picture; no sign-in component needs to be around.
    Communications::Connection::userProfile.emplace(101, std::nullopt, "Ada", "Lindqvist", "ada",
                                                    std::nullopt, std::nullopt, 5001, picture);
    Set("[]");
    // Compares pointers: the tip must show the profile's own texture object, not a copy.
    EXPECT_EQ(tip->profilePicture->texture, picture);
}

// A card makes its badge's tips on the first hover that shows them; what each hover shows
// follows the listing last filled in, made before or after that fill.
TEST(BadgeTipTest, EachHoverShowsTheTipOfTheListingFilledInLast) {
    engine::ManualClock clock;
    engine::World world{clock};
    RegisterHubPrefabs();
    engine::SceneObject* card = engine::Prefabs::Instantiate(world, "Prefabs/UI_HubCard");
    ASSERT_NE(card, nullptr);
    world.Step(0.02);
    UI_PermissionsAccess& badge = *card->GetComponent<UI_HubCard>()->permissionsAccess;
    auto& trigger = *badge.Owner().GetComponent<engine::ui::EventTrigger>();
    auto tipState = [&](const char* name) -> std::string {
        engine::SceneObject* tip = badge.Owner().FindChild(name);
        return tip == nullptr ? "absent" : tip->ActiveSelf() ? "shown" : "hidden";
    };
    auto publicLevel = [&]() -> std::string {
        engine::SceneObject* tip = badge.Owner().FindChild("HoverTipAccess/Label_Public/Status");
        if (tip == nullptr) return "<no tip>";
        const auto& sprite = tip->GetComponent<engine::ui::Image>()->sprite;
        return sprite ? sprite->Name() : "";
    };
    auto listing = [](bool unlocked, int publicLevel) {
        auto made = HubRecordReader::ReadText<TQHubData::TQListing>(
            R"({"accessRights": [{"audience_desc": "Public", "access_right_level": )" +
            std::to_string(publicLevel) + "}]}");
        auto shared = std::make_shared<TQHubData::TQListing>(std::move(*made));
        shared->isUnlocked = unlocked;
        return shared;
    };
    enum class Step { Enter, Exit, FillLocked, FillOpenAll, FillOpenNone };
    struct Case {
        Step step;
        const char* access;    // the open listing's tip: absent, hidden or shown
        const char* noAccess;  // the locked listing's tip
        const char* level;     // the public level the open listing's tip shows
    };
    const std::vector<Case> cases = {
        // Nothing filled in: a hover makes and shows nothing.
        {Step::Enter, "absent", "absent", "<no tip>"},
        {Step::Exit, "absent", "absent", "<no tip>"},
        // Filling in makes no tip; the first hover makes the one it shows.
        {Step::FillLocked, "absent", "absent", "<no tip>"},
        {Step::Enter, "absent", "shown", "<no tip>"},
        {Step::Exit, "absent", "hidden", "<no tip>"},
        // A tip made after its listing was filled in shows that listing's rights.
        {Step::FillOpenAll, "absent", "hidden", "<no tip>"},
        {Step::Enter, "shown", "hidden", "UI_Level_All"},
        // A refill while the tip shows hides it and sets the new rights in the tip made.
        {Step::FillOpenNone, "hidden", "hidden", "UI_Level_None"},
        {Step::Enter, "shown", "hidden", "UI_Level_None"},
        {Step::FillLocked, "hidden", "hidden", "UI_Level_None"},
        {Step::Enter, "hidden", "shown", "UI_Level_None"},
        {Step::Exit, "hidden", "hidden", "UI_Level_None"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& item = cases[index];
        switch (item.step) {
            case Step::Enter:
                ASSERT_TRUE(trigger.Invoke(engine::ui::EventTriggerType::PointerEnter));
                break;
            case Step::Exit:
                ASSERT_TRUE(trigger.Invoke(engine::ui::EventTriggerType::PointerExit));
                break;
            case Step::FillLocked:
                badge.SetAccess(listing(false, 5));
                break;
            case Step::FillOpenAll:
                badge.SetAccess(listing(true, 5));
                break;
            case Step::FillOpenNone:
                badge.SetAccess(listing(true, 0));
                break;
        }
        EXPECT_EQ(tipState("HoverTipAccess"), item.access) << "step " << index;
        EXPECT_EQ(tipState("HoverTipNoAccess"), item.noAccess) << "step " << index;
        EXPECT_EQ(publicLevel(), item.level) << "step " << index;
    }
    // A tip made on a hover stands above its badge, laid out as the card's parts are.
    engine::SceneObject* shown = badge.Owner().FindChild("HoverTipNoAccess");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(trigger.Invoke(engine::ui::EventTriggerType::PointerEnter));
    const auto* rect = engine::ui::RectTransform::Of(*shown);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->PositionInParent(), glm::vec2(0.0f, 80.0f));
    EXPECT_EQ(rect->Width(), 260.0f);
    EXPECT_EQ(rect->Height(), 80.0f);
    EXPECT_EQ(shown->FindChild("Text")->GetComponent<engine::ui::Text>()->text,
              "You do not have access to this listing.");
}

}  // namespace
