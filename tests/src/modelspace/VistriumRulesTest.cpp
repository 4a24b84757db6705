// The manager's rules without a platform: the tabletop scale, trusted direct addresses, the spawn
// record, the first free grid slot, removal and exact name lookups.

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/VistriumModelDownload.h"
#include "src/modelspace/vistrium/VistriumModelPlacement.h"
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The expected scale does not simply fall as the model grows. Largest sides of 0.3 and 0.4 get
// none, 0.5 to 0.9 go from 0.7167 down to 0.3241, and at 1.0 the value jumps back up to 0.4. The
// two biggest sizes end equally large: 1.0 * 0.4 and 2.0 * 0.2 both give 0.4.
TEST(VistriumRulesTest, TabletopScaleFollowsTheLargestSide) {
    struct Case {
        glm::vec3 volume;
        std::optional<float> scale;
    };
    const std::vector<Case> cases = {
        {{0.3f, 0.3f, 0.3f}, std::nullopt},
        {{0.4f, 0.1f, 0.4f}, std::nullopt},
        {{0.5f, 0.5f, 0.5f}, 0.7167f},
        {{0.7f, 0.7f, 0.7f}, 0.4357f},
        {{0.9f, 0.9f, 0.9f}, 0.3241f},
        {{1.0f, 1.0f, 1.0f}, 0.4f},
        {{2.0f, 2.0f, 2.0f}, 0.2f},
        // A flat model is scaled by its width; its zero height sets no limit.
        {{2.0f, 0.0f, 1.0f}, 0.2f},
        {{0.0f, 0.0f, 0.0f}, std::nullopt},
    };
    for (const Case& entry : cases) {
        std::optional<float> scale = VistriumModelPlacement::TabletopScale(entry.volume);
        // Presence is compared first, and fatally, so that `*entry.scale` below is read only when
        // the row holds a value.
        ASSERT_EQ(scale.has_value(), entry.scale.has_value()) << entry.volume.x;
        if (scale) EXPECT_NEAR(*scale, *entry.scale, 1e-4) << entry.volume.x;
    }
}

TEST(VistriumRulesTest, DirectAddressesMustBeHttpsUnderTheEnvironment) {
    struct Case {
        const char* url;
        bool trusted;
    };
    // The host must be the environment's domain itself or end in a dot and that domain:
    // hub.acme.test passes, evilacme.test does not, although its text ends in "acme.test". Letter
    // case and port do not matter, while a user name before the host gets the address refused.
    const std::vector<Case> cases = {
        {"https://hub.acme.test/files/models/a.glb?expires=1&signature=00", true},
        {"https://acme.test/a.glb", true},
        {"https://HUB.ACME.TEST:8443/a.glb", true},
        {"http://hub.acme.test/a.glb", false},
        {"https://evilacme.test/a.glb", false},
        {"https://acme.test.evil.example/a.glb", false},
        {"https://user@hub.acme.test/a.glb", false},
        {"file:///etc/passwd.glb", false},
        {"hub.acme.test/a.glb", false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(VistriumModelDownload::IsTrustedDirectUrl(entry.url, "acme.test"), entry.trusted)
            << entry.url;
    }
    // Every host ends in the empty string, so a plain suffix comparison would accept this address;
    // with no environment the answer has to be no.
    EXPECT_FALSE(VistriumModelDownload::IsTrustedDirectUrl("https://acme.test/a.glb", ""));
}

// The type comes from the address; where it names none, the reason says what the address ends
// in and shows the address without its query, where a signed address carries its signature.
TEST(VistriumRulesTest, AnAddressNamesItsModelTypeOrTheReasonItNamesNone) {
    struct Case {
        const char* link;
        const char* type;    // nullptr: no model type
        const char* reason;  // the failure's text
    };
    // The type comes back as the address spells it, so ".GLTF" keeps its capitals. The dot in the
    // folder "v1.2" is no extension, because what counts is the last path segment. A reason drops
    // the query and fragment but keeps the port.
    const std::vector<Case> cases = {
        {"https://hub.acme.test/files/models/a.glb?expires=1&signature=s", ".glb", ""},
        {"https://hub.acme.test/files/models/a.GLTF", ".GLTF", ""},
        {"https://hub.acme.test/files/models/a.fbx?expires=1&signature=s", nullptr,
         "its address ends in \".fbx\", not .glb or .gltf: "
         "https://hub.acme.test/files/models/a.fbx"},
        {"https://hub.acme.test:8443/files/models/a?signature=s#part", nullptr,
         "its address has no extension (.glb or .gltf): https://hub.acme.test:8443/files/models/a"},
        {"https://hub.acme.test/files/v1.2/model?signature=s", nullptr,
         "its address has no extension (.glb or .gltf): https://hub.acme.test/files/v1.2/model"},
        {"hub.acme.test/a.bin?signature=s", nullptr, "its address is not an http(s) address"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.link);
        engine::Result<std::string> type = VistriumModelDownload::ModelType(entry.link);
        if (entry.type) {
            ASSERT_TRUE(type) << type.ErrorText();
            EXPECT_EQ(type.Value(), entry.type);
        } else {
            ASSERT_FALSE(type);
            EXPECT_EQ(type.ErrorText(), entry.reason);
        }
    }
}

TEST(VistriumRulesTest, SpawnRecordIsCompactWithItsMembersInOrder) {
    const VistriumSpawnRecord record{"abc-1", "Engine \"V2\"", "", true};
    // Compared as one string, so member order, the absence of spaces and the escaped quotes all
    // count. The timestamp is an argument of ToJson, and its value needs more than 32 bits.
    EXPECT_EQ(
        record.ToJson(1767225600123),
        R"({"threeDAssetID":"abc-1","assetName":"Engine \"V2\"","directURL":"","inZidoVozo":true,"timestamp":1767225600123})");
}

// The record the manager writes reads back whole; anything else from the room is refused.
TEST(VistriumRulesTest, SpawnRecordReadsBackAndRefusesWhatItCannotLoad) {
    // This text carries a timestamp, while the record with the null name further down has none;
    // Read must accept both.
    const std::string written =
        VistriumSpawnRecord{"abc-1", "Engine \"V2\"", "", true}.ToJson(1767225600123);
    const auto read = VistriumSpawnRecord::Read(written);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(read->threeDAssetID, "abc-1");
    EXPECT_EQ(read->assetName, "Engine \"V2\"");
    EXPECT_EQ(read->directURL, "");
    EXPECT_TRUE(read->inZidoVozo);
    // Null is accepted for the name and reads as an empty string, whereas the numeric id and the
    // textual flag in the table below are refused.
    EXPECT_EQ(VistriumSpawnRecord::Read(
                  R"({"threeDAssetID":"a","assetName":null,"directURL":"u","inZidoVozo":false})")
                  ->assetName,
              "");

    struct Case {
        const char* record;
        const char* error;
    };
    // "lacks a member" stands for a member of the wrong type as well as an absent one: the id 7
    // and the flag "yes" fail just like a record without them.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"(["threeDAssetID"])", "not a JSON object"},
        {R"({"assetName":"n","directURL":"u","inZidoVozo":false})", "lacks a member"},
        {R"({"threeDAssetID":7,"assetName":"n","directURL":"u","inZidoVozo":false})",
         "lacks a member"},
        {R"({"threeDAssetID":"a","assetName":"n","directURL":"u","inZidoVozo":"yes"})",
         "lacks a member"},
        {R"({"threeDAssetID":"a","assetName":"n","directURL":"u"})", "lacks a member"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.record);
        const auto refused = VistriumSpawnRecord::Read(entry.record);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.ErrorText().find(entry.error), std::string::npos);
    }
}

// Gives the grid tests current settings, a world and a manager without going through a spawn:
// models are put into the manager's list by hand and moved to the slots the grid returns.
class VistriumGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from deleting each other's
        // folder in TearDown.
        folder = std::filesystem::temp_directory_path() /
                 ("vistrium-grid-" + std::to_string(::getpid()));
        auto settings = engine::platform::Settings::Parse(
            R"({"dataFolder": ")" + folder.string() + R"("})", folder);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with `manager`
        // still null.
        ASSERT_TRUE(settings) << settings.ErrorText();
        engine::platform::Settings::SetCurrent(std::move(settings).Value());
        manager = &world.CreateObject("Manager").AddComponent<TQXRVistriumManager>();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The manager's list gets a bare pointer to a component whose object was created in the world.
    // The height of 0.85 is the one the expected slots share.
    VistriumObject& Model(const std::string& name) {
        engine::SceneObject& object = world.CreateObject(name);
        object.transform.localPosition = {0.0f, 0.85f, 0.0f};
        auto& model = object.AddComponent<VistriumObject>();
        manager->GetModels().push_back(&model);
        return model;
    }

    // Moves the model to the slot it was given, so later calls meet it standing there. Without a
    // slot the test fails but goes on, and the returned -99 vector equals none of the expected
    // positions.
    glm::vec3 Place(VistriumObject& model) {
        std::optional<glm::vec3> slot =
            manager->SpawnGrid().GetBestSpawnLocationOnGrid(model, manager->zOffset);
        EXPECT_TRUE(slot);
        if (slot) model.Owner().transform.SetPosition(*slot);
        return slot.value_or(glm::vec3(-99.0f));
    }

    std::filesystem::path folder;
    // Declared before `world`, which is built with it: members are destroyed in reverse order, so
    // the clock outlives the world.
    engine::ManualClock clock;
    engine::World world{clock};
    TQXRVistriumManager* manager = nullptr;
};

TEST_F(VistriumGridTest, TakesTheFirstFreeSlotAndIsFullAtEight) {
    std::vector<VistriumObject*> models;
    // Two rows of four, 0.6 apart: x runs 0, -0.6, 0.6, -1.2, first at z 0.75 and then again at
    // 1.35. The list is in order of preference, and positions are compared exactly, without a
    // tolerance.
    const std::vector<glm::vec3> expected = {
        {0.0f, 0.85f, 0.75f}, {-0.6f, 0.85f, 0.75f}, {0.6f, 0.85f, 0.75f}, {-1.2f, 0.85f, 0.75f},
        {0.0f, 0.85f, 1.35f}, {-0.6f, 0.85f, 1.35f}, {0.6f, 0.85f, 1.35f}, {-1.2f, 0.85f, 1.35f}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        models.push_back(&Model("Model " + std::to_string(index)));
        EXPECT_EQ(Place(*models.back()), expected[index]) << index;
    }
    engine::LogCapture capture;
    VistriumObject& ninth = Model("Ninth");
    EXPECT_FALSE(manager->SpawnGrid().GetBestSpawnLocationOnGrid(ninth, manager->zOffset));
    EXPECT_TRUE(capture.Contains("Spawn area limit reached!", engine::LogLevel::Warning));

    // A model moved off its slot still frees it when removed; the next model takes the first
    // free slot, never one where a model stands.
    models[1]->Owner().transform.SetPosition({3.0f, 0.85f, 3.0f});
    manager->DeleteModel(models[1]);
    manager->DeleteModel(models[5]);
    EXPECT_FALSE(capture.Contains("Model not found"));
    // Slots 1 and 5 are both free here and the lower index wins, so "Later" goes to z 0.75 and
    // "Last" to z 1.35, both at x -0.6.
    EXPECT_EQ(Place(Model("Later")), expected[1]);
    EXPECT_EQ(Place(Model("Last")), expected[5]);
}

TEST_F(VistriumGridTest, RemovalWarnsForUnknownModelsAndLookupsAreExact) {
    // "Engine Block" is listed before "Engine", so a search by prefix or substring would return
    // the wrong model for "Engine".
    VistriumObject& block = Model("Engine Block");
    VistriumObject& engine = Model("Engine");
    EXPECT_EQ(manager->GetVistriumObject("Engine"), &engine);
    EXPECT_EQ(manager->GetVistriumObject("Engine Block"), &block);
    EXPECT_EQ(manager->GetVistriumObject("Block"), nullptr);
    EXPECT_EQ(manager->GetVistriumObject(""), nullptr);

    engine::LogCapture capture;
    manager->DeleteModel(nullptr);
    EXPECT_TRUE(
        capture.Contains("DeleteModel called with a null reference.", engine::LogLevel::Warning));
    capture.Clear();
    auto& stranger = world.CreateObject("Stranger").AddComponent<VistriumObject>();
    manager->DeleteModel(&stranger);
    int warnings = 0;
    // Adds 0 or 1 for each captured entry. The single call for a model that is not in the list
    // must log this message twice.
    for (const auto& entry : capture.Entries())
        warnings += entry.message.find("Model not found in the list") != std::string::npos;
    EXPECT_EQ(warnings, 2);
}

}  // namespace

namespace {

// A record from any headset of the room is checked before anything is fetched for it.
TEST(VistriumRulesTest, ASpawnRecordWithAForeignAddressOrAPathForAnIdIsRefused) {
    struct Case {
        const char* id;
        const char* directURL;
        bool allowed;
    };
    // An empty address is allowed, an empty id is not. An id with a slash is refused whether it
    // climbs ("../abc") or descends ("a/b"), and an address that is given must pass the https and
    // domain rules.
    const std::vector<Case> cases = {
        {"abc-1", "", true},
        {"abc-1", "https://hub.acme.test/files/a.glb", true},
        {"../abc", "", false},
        {"a/b", "", false},
        {"", "", false},
        {"abc-1", "https://evil.example/a.glb", false},
        {"abc-1", "http://hub.acme.test/a.glb", false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.id) + " " + entry.directURL);
        VistriumSpawnRecord record{entry.id, "Engine", entry.directURL, false};
        EXPECT_EQ(record.Check("acme.test").IsOk(), entry.allowed);
    }
}

}  // namespace
