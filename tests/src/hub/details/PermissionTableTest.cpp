// The permissions table built from its template, filled from recorded permission answers.

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/permissions/PermissionTablePrefab.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"
#include "src/signin/connection/Communications.h"

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace {

// A label takes this colour in the tests below when its audience holds at least one right,
// whichever level word it shows.
const engine::ui::Color TEAL = engine::ui::Color::FromBytes(0, 187, 201);
// Goes with the word "None", for an audience with an empty list of rights or with no entry at all.
const engine::ui::Color RED = engine::ui::Color::FromBytes(255, 0, 0);

// Goes through the record reader, so each test also covers how the JSON is read. A text that fails
// to parse marks the test as failed but does not stop it: the caller gets a default record and
// carries on.
TQHubData::TQPermission Permission(const std::string& json) {
    auto read = HubRecordReader::ReadText<TQHubData::TQPermission>(json);
    EXPECT_TRUE(read) << read.ErrorText();
    return read ? *read : TQHubData::TQPermission{};
}

// Holds one table in a world of its own. The environment type and the signed-in profile are
// statics outside the fixture, so a test that changes them affects later tests unless TearDown
// puts them back.
class PermissionTableTest : public ::testing::Test {
protected:
    // The environment must be set before the table is built and stepped, because the tests look at
    // the details area straight after this call, before any record is filled in.
    void Build(const std::string& envType) {
        Communications::Connection::envType = envType;
        table = &BuildPermissionTable(world, "Table", nullptr, {1160.0f, 760.0f});
        world.Step(0.02);
    }
    // Puts both statics back to a commercial environment with nobody signed in, so the order in
    // which tests run does not matter.
    void TearDown() override {
        Communications::Connection::envType = "commercial";
        Communications::Connection::userProfile.reset();
    }

    // The result of Find is dereferenced unchecked, so the audience must be one the table has a
    // label for. "Aliens" from the first test would not do.
    UI_PermissionsLabel& Label(const char* audience) {
        return *UI_PermissionsLabel::Find(table->permissionsLabels, audience);
    }
    UI_PermissionsRow& Row(const char* right) {
        return *UI_PermissionsRow::Find(table->permissionsRows, right);
    }
    // Reads the cell's own switch and ignores its parents, so a cell can count as shown inside a
    // hidden row.
    static bool Shown(const engine::Handle<engine::ui::Image>& cell) {
        return cell->Owner().ActiveSelf();
    }
    // A marking row is the parent of its text. Both switches must be on, so hiding either of them
    // counts as hiding the row.
    static bool RowShown(const engine::Handle<engine::ui::Text>& text) {
        return text->Owner().ActiveSelf() && text->Owner().Parent()->ActiveSelf();
    }

    // Declared before the world, so it is already capturing when the world is built and is
    // destroyed after it.
    engine::LogCapture log;
    engine::ManualClock clock;
    // Takes the clock by reference, so the clock has to stay declared above it.
    engine::World world{clock};
    // Null until Build has run, and Label and Row use it unchecked. The table belongs to the
    // world, so nothing is deleted here.
    UI_PermissionPopulate* table = nullptr;
};

TEST_F(PermissionTableTest, EachAudienceShowsItsRightsAndALevelByTheirCount) {
    Build("commercial");
    // The record mixes normal entries with odd ones: an audience given twice, one right repeated
    // six times, an unlisted audience and an unlisted right. Public comes first with no rights and
    // then with "Fly", and the second entry decides its level.
    table->PopulateTable(Permission(R"({"userAccessRights": [
        {"audience": "Members", "rights": [{"right": "View"}, {"right": "Download"}]},
        {"audience": "Others", "rights": [{"right": "View"}, {"right": "Download"}, {"right": "Edit"},
                                          {"right": "Remix"}, {"right": "Share"}]},
        {"audience": "Public", "rights": []},
        {"audience": "Contractors", "rights": [{"right": "View"}, {"right": "View"}, {"right": "View"},
                                               {"right": "View"}, {"right": "View"}, {"right": "View"}]},
        {"audience": "Aliens", "rights": [{"right": "Edit"}]},
        {"audience": "Public", "rights": [{"right": "Fly"}]}],
        "userCreatorName": "Ada Lindqvist", "groupCreatorName": "Acme Training"})"),
                         "ada");
    struct Expected {
        const char* audience;
        const char* word;
        engine::ui::Color color;
    };
    // "All" needs exactly five rights: Others has five, Members has two and Contractors six, so
    // the last two read "Limited". The entries are counted as they come, without dropping repeats.
    // User has no entry and stays at "None".
    for (const Expected& expected :
         std::vector<Expected>{{"Members", "Limited", TEAL},
                               {"Others", "All", TEAL},
                               {"Contractors", "Limited", TEAL},  // six rights
                               {"Public", "Limited", TEAL},       // "Fly" counts
                               {"User", "None", RED}}) {
        SCOPED_TRACE(expected.audience);
        EXPECT_EQ(Label(expected.audience).labelStatusText->text, expected.word);
        EXPECT_EQ(Label(expected.audience).labelStatus->color, expected.color);
    }
    EXPECT_EQ(Label("Others").labelStatus->sprite, table->spriteAll);
    EXPECT_TRUE(Shown(Row("View").statusMembers));
    EXPECT_TRUE(Shown(Row("Download").statusMembers));
    // The column names differ from the audience names: Others fills statusCustom and Contractors
    // fills statusPartners.
    EXPECT_TRUE(Shown(Row("Share").statusCustom));
    EXPECT_TRUE(Shown(Row("View").statusPartners));
    // Edit was given to Others and to the unlisted Aliens. The latter must not spill into another
    // audience's column.
    EXPECT_FALSE(Shown(Row("Edit").statusPublic));
    EXPECT_FALSE(Shown(Row("Edit").statusUser));
    EXPECT_EQ(table->createdBy->text, "Ada Lindqvist");
    EXPECT_EQ(table->handle->text, "ada");
    EXPECT_EQ(table->groupAccess->text, "Acme Training");

    // A second asset starts from a reset table.
    table->PopulateTable(
        Permission(R"({"userAccessRights": [{"audience": "Public", "rights": []}]})"), "");
    // An entry with an empty list gives the same result as a missing entry, which is what Members
    // has in this record.
    EXPECT_EQ(Label("Public").labelStatusText->text, "None");
    EXPECT_EQ(Label("Public").labelStatus->color, RED);
    EXPECT_EQ(Label("Members").labelStatusText->text, "None");
    // These two cells were on after the first record, so they prove that a refill clears old cells
    // as well as setting new ones.
    EXPECT_FALSE(Shown(Row("View").statusMembers));
    EXPECT_FALSE(Shown(Row("Share").statusCustom));
}

TEST_F(PermissionTableTest, ACommercialEnvironmentLeavesTheMarkingsAlone) {
    Build("commercial");
    EXPECT_FALSE(table->Details->ActiveSelf());
    EXPECT_FALSE(table->HideDetailsButton->ActiveSelf());
    table->PopulateTable(
        Permission(R"({"classification": "cui - basic", "designatingAgencies": ["A"]})"), "");
    // The record does carry a classification and an agency, so the empty texts come from the
    // environment and not from missing data.
    EXPECT_EQ(table->classification->text, "");
    EXPECT_EQ(table->controlledBy->text, "");
}

TEST_F(PermissionTableTest, ACuiEnvironmentFillsTheMarkingRows) {
    Build("commercial-cui");
    EXPECT_TRUE(table->Details->ActiveSelf());
    EXPECT_TRUE(table->HideDetailsButton->ActiveSelf());
    // The classification row is expected to show in each case, so it has no null form. The data
    // rights need a separate flag because their text is checked even while the row is hidden.
    struct Case {
        const char* name;
        const char* json;
        const char* classification;
        const char* dataRights;
        bool dataRightsShown;
        const char* ldc;  // nullptr: the row is hidden
        const char* poc;
        const char* controlledBy;
        const char* distribution;
    };
    // "UNCLASSIFIED" stays in capitals, "unclassified" gets one capital, and other values, or
    // none, read "CUI". Of the markings, the first "Limited Dissemination" title is used, so
    // Export and NOFORN are left out. Countries follow "REL to USA". An empty phone is skipped
    // without a stray comma, and an empty first name hides the contact row.
    const std::vector<Case> cases = {
        {"capitals", R"({"classification": "UNCLASSIFIED"})", "<pos=24%>UNCLASSIFIED", "<pos=22%>",
         false, nullptr, nullptr, nullptr, nullptr},
        {"lower case", R"({"classification": "unclassified", "creativeCommons": "BY 4.0"})",
         "<pos=24%>Unclassified", "<pos=22%>Creative Commons BY 4.0", true, nullptr, nullptr,
         nullptr, nullptr},
        {"controlled",
         R"({"classification": "cui - basic", "dataRight": {"title": "GPR"}, "creativeCommons": "BY 4.0",
             "markings": [{"type": "Export", "title": "EAR"},
                          {"type": "Limited Dissemination", "title": "FEDCON"},
                          {"type": "Limited Dissemination", "title": "NOFORN"}],
             "releaseCountries": [{"countryCode": "GBR"}, {"countryCode": "CAN"}],
             "contactInformation": {"firstName": "Ada", "lastName": "Lindqvist", "phone": "", "email": "ada@acme.test"},
             "designatingAgencies": ["Training Command", "Safety Office"],
             "distributionStatement": {"title": "Distribution A"}})",
         "<pos=24%>CUI", "<pos=22%>GPR + Creative Commons BY 4.0", true,
         "<pos=9%>FEDCON - REL to USA, GBR, CAN", "<pos=9%>Ada Lindqvist, ada@acme.test",
         "<pos=24%>Training Command, Safety Office", "<pos=40%>Distribution A"},
        {"data right alone, no countries",
         R"({"classification": "cui - basic", "dataRight": {"title": "GPR"}, "creativeCommons": "",
             "markings": [{"type": "Limited Dissemination", "title": "FEDCON"}], "releaseCountries": [],
             "contactInformation": {"firstName": "", "lastName": "X"}, "designatingAgencies": []})",
         "<pos=24%>CUI", "<pos=22%>GPR", true, "<pos=9%>FEDCON", nullptr, nullptr, nullptr},
        {"phone only",
         R"({"contactInformation": {"firstName": "Ben", "lastName": "Okafor", "phone": "555"}})",
         "<pos=24%>CUI", "<pos=22%>", false, nullptr, "<pos=9%>Ben Okafor, 555", nullptr, nullptr},
    };
    // One table serves the whole list, so the order matters: "controlled" fills every row, and the
    // case after it checks that contact, agencies and distribution are hidden again.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        table->PopulateTable(Permission(item.json), "");
        EXPECT_EQ(table->classification->text, item.classification);
        EXPECT_TRUE(RowShown(table->classification));
        // With no data right and no licence the text is just the position tag, and the row is
        // hidden.
        EXPECT_EQ(table->permissions->text, item.dataRights);
        EXPECT_EQ(RowShown(table->permissions), item.dataRightsShown);
        EXPECT_EQ(RowShown(table->ldc), item.ldc != nullptr);
        if (item.ldc) EXPECT_EQ(table->ldc->text, item.ldc);
        EXPECT_EQ(RowShown(table->poc), item.poc != nullptr);
        if (item.poc) EXPECT_EQ(table->poc->text, item.poc);
        EXPECT_EQ(RowShown(table->controlledBy), item.controlledBy != nullptr);
        if (item.controlledBy) EXPECT_EQ(table->controlledBy->text, item.controlledBy);
        EXPECT_EQ(RowShown(table->distributionStatement), item.distribution != nullptr);
        if (item.distribution) EXPECT_EQ(table->distributionStatement->text, item.distribution);
    }
}

TEST_F(PermissionTableTest, TheUsersPictureComesFromTheSignedInProfile) {
    Build("commercial");
    table->PopulateTable(Permission("{}"), "");
    // Nobody is signed in yet, so the picture has no texture.
    EXPECT_EQ(table->profilePicture->texture, nullptr);
    auto picture = std::make_shared<engine::av::Texture>(2, 2);
    Communications::Connection::userProfile.emplace(101, std::nullopt, "Ada", "Lindqvist", "ada",
                                                    std::nullopt, std::nullopt, 5001, picture);
    // The profile is read while the table is filled, so signing in needs another fill before the
    // picture appears.
    table->PopulateTable(Permission("{}"), "");
    // Compares pointers: the table must show the profile's own texture, not a copy of it.
    EXPECT_EQ(table->profilePicture->texture, picture);
    // The answer is logged back as JSON, every field under its key.
    EXPECT_TRUE(log.Contains(R"("userAccessRights":null)", engine::LogLevel::Info));
}

}  // namespace
