// The access badge's hover tip, built from the card template: one level per audience through
// the audience aliases, and the signed-in user's picture.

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
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Sprite.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a world with one hub card, takes the hover tip inside it and feeds it access
// rights parsed from JSON by the hub's record reader. Two helpers then find a label by its owner's
// name and read back the sprite and colour it now has. The signed-in profile is static state
// outside the fixture, so the picture test fills it and teardown empties it.
const engine::ui::Color TEAL = engine::ui::Color::FromBytes(0, 187, 201);

class HoverTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Instantiate, which looks the card up by its prefab path.
        RegisterHubPrefabs();
        engine::SceneObject* card = engine::Prefabs::Instantiate(world, "Prefabs/UI_HubCard");
        ASSERT_NE(card, nullptr);
        world.Step(0.02);
        tip = card->FindChild("PermissionsAccess/HoverTipAccess")
                  ->GetComponent<UI_PermissionsHoverAccess>();
    }
    // The profile would otherwise outlive the fixture and give later tests in the same process a
    // signed-in user.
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

}  // namespace
