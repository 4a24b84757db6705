/*
 * Fixes the wire form of four realtime models and the moments at which their change events fire.
 * Local writes go through a property's Set and remote ones through ReadUpdate; both lead to the
 * DidChange listeners, which the tests use to record what a handler sees. Set fires at once, while
 * a remote update is read in full before its first event. The models' underscore members are
 * checked alongside the properties and must hold the same values.
 */
#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"
#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"
#include "src/rig/realtime/AvatarModel.h"
#include "src/rig/realtime/TQXRVisorModel.h"

#include "engine/core/Log.h"
#include "engine/realtime/UpdateCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using engine::realtime::Delivery;
using engine::realtime::RealtimeModel;
using engine::realtime::RealtimeString;
using engine::realtime::UpdateEntry;
using engine::realtime::ValueType;
using ::testing::ElementsAre;

// What is expected of one property. A row's position counts too, as it is compared with the
// property at the same index.
struct Row {
    std::uint32_t id;
    ValueType type;
    Delivery delivery;
    bool hasEvent;
};

// The room's wire schema, in each model's declared order.
TEST(RealtimeSchemaTest, EachModelDeclaresItsIdsTypesAndDeliveriesInOrder) {
    struct Schema {
        const char* model;
        std::unique_ptr<RealtimeModel> instance;
        std::vector<Row> rows;
    };
    const Delivery R = Delivery::Reliable, U = Delivery::Unreliable;
    // The unique_ptr makes Schema move-only, so the rows are pushed one at a time: a vector's
    // initializer list would have to copy them.
    std::vector<Schema> schemas;
    // Id 3 comes before id 2 because the order is that of declaration, not of the numbers; it also
    // decides which event fires first when one update carries both.
    schemas.push_back({"AvatarModel",
                       std::make_unique<AvatarModel>(),
                       {{3, ValueType::Int, R, true}, {2, ValueType::String, R, true}}});
    schemas.push_back(
        {"TQXRVisorModel", std::make_unique<TQXRVisorModel>(), {{2, ValueType::Bool, R, true}}});
    schemas.push_back({"TQXRVistriumManagerModel",
                       std::make_unique<TQXRVistriumManagerModel>(),
                       {{1, ValueType::String, R, true}}});
    // Of the eight properties only id 6, the time stamp, has a change event, so a handler learns
    // of a new pose through it.
    schemas.push_back({"TQXRVistriumObjectTrackerModel",
                       std::make_unique<TQXRVistriumObjectTrackerModel>(),
                       {{1, ValueType::String, U, false},
                        {2, ValueType::Vector3, U, false},
                        {3, ValueType::Quaternion, U, false},
                        {4, ValueType::Vector3, U, false},
                        {5, ValueType::Int, U, false},
                        {6, ValueType::Long, U, true},
                        {7, ValueType::Float, U, false},
                        {8, ValueType::Bool, U, false}}});
    for (const Schema& schema : schemas) {
        const auto& properties = schema.instance->Properties();
        // Stops the test on a mismatch, because the loop uses the property's index to read the
        // expected rows and could run past their end.
        ASSERT_EQ(properties.size(), schema.rows.size()) << schema.model;
        for (std::size_t index = 0; index < properties.size(); ++index) {
            SCOPED_TRACE(std::string(schema.model) + " property " + std::to_string(index));
            EXPECT_EQ(properties[index]->Id(), schema.rows[index].id);
            EXPECT_EQ(properties[index]->Type(), schema.rows[index].type);
            EXPECT_EQ(properties[index]->GetDelivery(), schema.rows[index].delivery);
            EXPECT_EQ(properties[index]->HasChangeEvent(), schema.rows[index].hasEvent);
        }
    }
}

// An unset name is absent, which differs from an empty string. The rotation starts with all four
// components at zero, not as the identity with w = 1, so it is no usable rotation until one has
// been written.
TEST(RealtimeSchemaTest, ACopyStartsAtZeroAndNoString) {
    AvatarModel avatar;
    EXPECT_EQ(avatar.profilePictureID.Get(), 0);
    EXPECT_FALSE(avatar.playerName.Get().has_value());
    TQXRVisorModel visor;
    EXPECT_FALSE(visor.showVisor.Get());
    TQXRVistriumObjectTrackerModel pose;
    EXPECT_EQ(pose.rotation.Get(), glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
}

class AvatarModelTest : public ::testing::Test {
protected:
    AvatarModel model;
    // One entry per event, holding the new value and the other property's value at that moment, so
    // that both the order of events and what a handler can already see are checked.
    std::vector<std::string> journal;
    void SetUp() override {
        model.profilePictureIDDidChange.AddListener(
            [this](AvatarModel& changed, const std::int32_t& value) {
                journal.push_back("picture " + std::to_string(value) + " with name " +
                                  changed.playerName.Get().value_or("<none>"));
            });
        model.playerNameDidChange.AddListener(
            [this](AvatarModel& changed, const RealtimeString& value) {
                journal.push_back("name " + value.value_or("<none>") + " with picture " +
                                  std::to_string(changed._profilePictureID));
            });
    }
};

TEST_F(AvatarModelTest, SettingTheSameNameSendsAndFiresNothing) {
    model.playerName.Set("Ada");
    EXPECT_THAT(journal, ElementsAre("name Ada with picture 0"));
    EXPECT_EQ(model._playerName, "Ada");
    // Writes out the change from the first Set. Without this, HasChanges below would still report
    // that one and say nothing about the second Set.
    model.WriteUpdate(Delivery::Reliable, engine::realtime::WriteScope::Changed);
    model.playerName.Set("Ada");
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_FALSE(model.HasChanges(Delivery::Reliable));
}

TEST_F(AvatarModelTest, ARemoteUpdateOfBothFiresThePictureFirstAfterBothAreRead) {
    // The entries arrive as id 2, then id 3, but the events follow the declared order, 3 then 2.
    // The picture's handler already sees "Grace", because both values are stored before either
    // event fires.
    std::vector<UpdateEntry> update = {{2, RealtimeString{"Grace"}}, {3, std::int32_t{17}}};
    model.ReadUpdate(update);
    EXPECT_THAT(journal, ElementsAre("picture 17 with name Grace", "name Grace with picture 17"));
    EXPECT_EQ(model._profilePictureID, 17);
    EXPECT_EQ(model._playerName, "Grace");
}

TEST_F(AvatarModelTest, AnUpdateWithOnlyAnUnknownIdChangesNothing) {
    // AvatarModel declares ids 3 and 2, so id 1 matches nothing. The entry is skipped without an
    // error, although its type would suit the picture.
    std::vector<UpdateEntry> update = {{1, std::int32_t{5}}};
    model.ReadUpdate(update);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(model.profilePictureID.Get(), 0);
    EXPECT_FALSE(model.playerName.Get().has_value());
}

TEST(TQXRVistriumManagerModelTest, ARejectedSpawnRecordRevertsAndFiresWithTheConfirmedValue) {
    TQXRVistriumManagerModel model;
    std::vector<UpdateEntry> confirmed = {{1, RealtimeString{"{\"a\":1}"}}};
    // The confirmed value arrives before the listener is added, so it leaves no entry in `fired`.
    model.ReadUpdate(confirmed);
    std::vector<RealtimeString> fired;
    model.vistriumJsonDidChange.AddListener(
        [&](TQXRVistriumManagerModel&, const RealtimeString& value) { fired.push_back(value); });
    model.vistriumJson.Set("{\"a\":2}");
    // Set has already fired with 2 while the value was unconfirmed. The revert restores the last
    // value read from the room, 1, and fires again, so a handler that acted on 2 gets the chance
    // to undo it.
    model.RevertUnconfirmed();
    EXPECT_THAT(fired, ElementsAre(RealtimeString{"{\"a\":2}"}, RealtimeString{"{\"a\":1}"}));
    EXPECT_EQ(model._vistriumJson, "{\"a\":1}");
}

TEST(TQXRVistriumObjectTrackerModelTest, OnlyTheTimeStampFiresAndAFailingHandlerIsLogged) {
    engine::LogCapture capture;
    TQXRVistriumObjectTrackerModel model;
    std::vector<std::int64_t> stamps;
    // The throwing handler is added first, so the stamp recorded by the second one shows that an
    // exception neither stops later handlers nor escapes from Set.
    model.timestampDidChange.AddListener([](TQXRVistriumObjectTrackerModel&, const std::int64_t&) {
        throw std::runtime_error("no model");
    });
    model.timestampDidChange.AddListener(
        [&](TQXRVistriumObjectTrackerModel& changed, const std::int64_t& value) {
            EXPECT_EQ(changed.nameInScene.Get(), "Engine") << "written before the time stamp";
            stamps.push_back(value);
        });
    // The other fields are written before the time stamp, as its event is what prompts handlers to
    // read them; a field written later would be missed until the next stamp.
    model.nameInScene.Set("Engine");
    model.position.Set({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(stamps.empty());
    model.timestamp.Set(1700000000000);
    // Setting an equal stamp fires nothing, so `stamps` holds one entry. New pose values sent
    // under an unchanged stamp would raise no event.
    model.timestamp.Set(1700000000000);
    EXPECT_THAT(stamps, ElementsAre(1700000000000));
    EXPECT_TRUE(capture.Contains("no model", engine::LogLevel::Error));
    EXPECT_EQ(model._position, glm::vec3(1.0f, 0.0f, 0.0f));
}

}  // namespace
