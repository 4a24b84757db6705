/*
 * Tests how a model's properties store, announce, send and revert their values, using ProbeModel
 * and no server. Local writes go through Set and remote ones through ReadUpdate; calling
 * WriteUpdate, ConfirmWrite and RevertUnconfirmed by hand plays the parts of sending, acceptance
 * and rejection by the room. The tests then compare values, encoded bytes and a journal of the
 * events that fired. Later tests cover ownership through parents and the rules of Event for
 * failing, removed and added handlers.
 */
#include "engine/core/Log.h"
#include "engine/realtime/UpdateCodec.h"

#include "ProbeModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace engine::realtime::testing {
namespace {

using ::testing::ElementsAre;

// Gives each test a new model and an empty journal. Only number and name are listened to, so
// changes to the other properties leave no journal line.
class RealtimeModelTest : public ::testing::Test {
protected:
    ProbeModel model;
    std::vector<std::string> journal;

    // Each line also records the other property's value at that moment, which shows whether an
    // event fired before or after the whole update had been applied.
    void SetUp() override {
        model.numberDidChange.AddListener([this](ProbeModel& changed, const std::int32_t& value) {
            journal.push_back("number=" + std::to_string(value) +
                              " name=" + changed.name.Get().value_or("<missing>"));
        });
        model.nameDidChange.AddListener([this](ProbeModel& changed, const RealtimeString& value) {
            journal.push_back("name=" + value.value_or("<missing>") +
                              " number=" + std::to_string(changed.number.Get()));
        });
    }

    // A remote update written the way the room writes one.
    static std::vector<UpdateEntry> Remote(std::vector<UpdateEntry> entries) { return entries; }
};

TEST_F(RealtimeModelTest, PropertiesStartAtTheirZeroValues) {
    EXPECT_EQ(model.number.Get(), 0);
    EXPECT_FALSE(model.name.Get().has_value()) << "no string, not an empty one";
    EXPECT_FALSE(model.flag.Get());
    EXPECT_EQ(model.position.Get(), glm::vec3(0.0f));
    // The starting rotation is all zeros, not the identity, whose w would be 1.
    EXPECT_EQ(model.rotation.Get(), glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(model.stamp.Get(), 0);
}

TEST_F(RealtimeModelTest, ALocalWriteFiresAtOnceAndAnEqualWriteDoesNothing) {
    model.name.Set("Ada");
    EXPECT_THAT(journal, ElementsAre("name=Ada number=0"));
    EXPECT_EQ(model._name, "Ada") << "plain copy refreshed";
    EXPECT_TRUE(model.HasChanges(Delivery::Reliable));
    EXPECT_FALSE(model.HasChanges(Delivery::Unreliable));
    // Writing the changes clears their marks, so the checks below see only what the second Set
    // does.
    model.WriteUpdate(Delivery::Reliable, WriteScope::Changed);

    model.name.Set("Ada");
    EXPECT_EQ(journal.size(), 1u) << "an equal string fires nothing";
    EXPECT_FALSE(model.HasChanges(Delivery::Reliable)) << "and sends nothing";

    // Missing and empty differ, both ways.
    model.name.Set(RealtimeString{""});
    // From "Ada" to empty and from empty to missing are two changes, which take the journal from
    // one line to three.
    model.name.Set(RealtimeString{});
    EXPECT_EQ(journal.size(), 3u);

    // The stored position is still zero: a step of 1e-6 counts as equal to it, while 1e-4 does
    // not.
    model.position.Set({0.0f, 0.0f, 1e-6f});
    EXPECT_FALSE(model.HasChanges(Delivery::Unreliable)) << "within the vector tolerance";
    model.position.Set({0.0f, 0.0f, 1e-4f});
    EXPECT_TRUE(model.HasChanges(Delivery::Unreliable));
}

// Sets the properties in the opposite of their declared order, so the order of the bytes can only
// come from the declaration, not from the writes or the ids.
TEST_F(RealtimeModelTest, WritesFollowTheDeclaredOrderAndTheirLengthMatches) {
    model.name.Set("Ada");
    model.number.Set(5);
    // The length has to be asked before writing, because writing clears the changes it counts.
    std::size_t length = model.WriteLength(Delivery::Reliable, WriteScope::Changed);
    std::vector<std::uint8_t> bytes = model.WriteUpdate(Delivery::Reliable, WriteScope::Changed);
    EXPECT_EQ(bytes.size(), length);
    auto decoded = DecodeUpdate(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].id, 3u) << "number is declared first";
    EXPECT_EQ((*decoded)[1].id, 2u);
    EXPECT_FALSE(model.HasChanges(Delivery::Reliable));

    std::vector<std::uint8_t> all = model.WriteUpdate(Delivery::Reliable, WriteScope::All);
    auto full = DecodeUpdate(all);
    ASSERT_TRUE(full);
    // Scope All adds the flag, id 5, though it was never set; the unreliable properties stay out
    // of a reliable write.
    ASSERT_EQ(full->size(), 3u);
    EXPECT_EQ((*full)[2].id, 5u);
}

TEST_F(RealtimeModelTest, ARemoteUpdateFiresInDeclaredOrderAfterItHasBeenReadWhole) {
    // The update carries the name first; the events still come in declared order, and the
    // first handler already sees the second value.
    model.ReadUpdate(Remote({{2, RealtimeString{"Grace"}}, {3, std::int32_t{42}}}));
    EXPECT_THAT(journal, ElementsAre("number=42 name=Grace", "name=Grace number=42"));
    EXPECT_EQ(model._number, 42);
    EXPECT_EQ(model._name, "Grace");

    // Only what changed fires.
    model.ReadUpdate(Remote({{2, RealtimeString{"Grace"}}, {3, std::int32_t{43}}}));
    EXPECT_EQ(journal.back(), "number=43 name=Grace");
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(RealtimeModelTest, UnknownIdsAndMismatchedTypesAreReadPast) {
    // Taken as a baseline, so the check is for no further refresh whatever the count was before.
    int refreshes = model.refreshes;
    model.ReadUpdate(Remote({{1, std::int32_t{9}}}));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(model.refreshes, refreshes) << "nothing changed, no refresh";

    // The second entry has a known id but a value of the wrong type. The third, with the same id,
    // must still be read, which shows that skipping an entry does not end the update.
    model.ReadUpdate(Remote({{1, std::int32_t{9}},
                             {3, RealtimeString{"not an int"}},
                             {3, std::int32_t{7}},
                             {100, glm::vec3(1.0f)}}));
    EXPECT_THAT(journal, ElementsAre("number=7 name=<missing>"));
}

TEST_F(RealtimeModelTest, ARejectedReliableWriteRevertsAndFiresItsEvent) {
    model.ReadUpdate(Remote({{3, std::int32_t{1}}}));  // the room's confirmed state
    model.number.Set(2);
    model.name.Set("Ada");
    model.flag.Set(true);
    journal.clear();
    // Sends the three local values, which now wait for the room's answer.
    model.WriteUpdate(Delivery::Reliable, WriteScope::All);
    // A remote update meanwhile: the pending local value stays until the room decides.
    model.ReadUpdate(Remote({{3, std::int32_t{5}}}));
    EXPECT_EQ(model.number.Get(), 2);
    EXPECT_TRUE(journal.empty());

    // The number goes back to 5, the latest value from the room, not to the 1 it had when the
    // local write was made. The name and flag never had a room value and return to their starting
    // ones.
    model.RevertUnconfirmed();
    EXPECT_EQ(model.number.Get(), 5);
    EXPECT_FALSE(model.name.Get().has_value());
    EXPECT_FALSE(model.flag.Get());
    // The first line already shows the name as missing: all values are reverted before the first
    // event fires. The flag reverts too but has no listener.
    EXPECT_THAT(journal, ElementsAre("number=5 name=<missing>", "name=<missing> number=5"));
    EXPECT_EQ(model._number, 5);
}

TEST_F(RealtimeModelTest, AConfirmedWriteIsNotReverted) {
    model.number.Set(2);
    std::vector<std::uint8_t> sent = model.WriteUpdate(Delivery::Reliable, WriteScope::All);
    // The room's acceptance is played by handing the model its own sent entries, decoded again.
    model.ConfirmWrite(DecodeUpdate(sent).Value());
    journal.clear();
    model.RevertUnconfirmed();
    EXPECT_EQ(model.number.Get(), 2);
    EXPECT_TRUE(journal.empty());
}

TEST_F(RealtimeModelTest, MovingUnderAnotherParentCancelsThePendingConfirmation) {
    RealtimeModel first, second;
    model.SetParent(&first);
    model.number.Set(2);
    // The write is pending as soon as it is set; nothing has been sent yet.
    EXPECT_TRUE(model.number.PendingConfirmation());
    model.SetParent(&second);
    // The new parent has no answer coming for a write made under the old one, so the value stays
    // and the wait is dropped.
    EXPECT_FALSE(model.number.PendingConfirmation());
    journal.clear();
    model.RevertUnconfirmed();
    EXPECT_EQ(model.number.Get(), 2) << "nothing is waited for, so nothing reverts";
    EXPECT_TRUE(journal.empty());
}

TEST_F(RealtimeModelTest, OwnershipHoldsItselfOrThroughAParent) {
    RealtimeModel view;
    model.SetParent(&view);
    // The 4 is the local client's id, which owners are compared with below.
    model.AttachToRoom("v.x.0", 4, false);
    EXPECT_FALSE(model.IsOwnedLocallyInHierarchy());
    // Setting the owner on the parent alone is enough for the hierarchy question, while the
    // model's own answer stays no.
    view.SetOwnerID(4);
    EXPECT_TRUE(model.IsOwnedLocallyInHierarchy());
    EXPECT_FALSE(model.IsOwnedLocallySelf());
    EXPECT_EQ(model.OwnerIDInHierarchy(), 4);
    view.SetOwnerID(5);
    EXPECT_FALSE(model.IsOwnedLocallyInHierarchy());
    // The view still belongs to 5, so the 4 below can only come from the model itself.
    model.SetOwnerID(4);
    EXPECT_TRUE(model.IsOwnedLocallySelf());
    EXPECT_EQ(model.OwnerIDInHierarchy(), 4) << "the model's own owner comes first";
    model.DetachFromRoom();
    EXPECT_FALSE(model.IsOwnedLocallySelf()) << "not in a room, no client owns anything";
}

// Ownership is worked out once and kept; each change that can move it, anywhere up the
// hierarchy, must be seen by the next question.
TEST_F(RealtimeModelTest, OwnershipFollowsEveryChangeUpTheHierarchyAfterItWasAsked) {
    // One change and the two answers expected after it. Every case starts from the chain model,
    // view, room with no owner anywhere and 4 as the local id.
    struct Case {
        const char* change;
        std::function<void(RealtimeModel& room, RealtimeModel& view, RealtimeModel& other)> apply;
        int owner;
        bool ownedLocally;
    };
    const std::vector<Case> cases = {
        {"the view's owner", [](auto&, auto& view, auto&) { view.SetOwnerID(4); }, 4, true},
        {"the room's owner", [](auto& room, auto&, auto&) { room.SetOwnerID(4); }, 4, true},
        {"the room's owner, under the view's",
         [](auto& room, auto& view, auto&) {
             // The two questions differ here. The owner id is that of the nearest owner, the
             // view's 5, but the model counts as locally owned because the room further up belongs
             // to 4.
             view.SetOwnerID(5);
             room.SetOwnerID(4);
         },
         5, true},
        {"another parent", [this](auto&, auto&, auto& other) { model.SetParent(&other); }, 6,
         false},
        {"its own owner", [this](auto&, auto&, auto&) { model.SetOwnerID(6); }, 6, false},
        {"a room of another local id",
         [this](auto& room, auto&, auto&) {
             // Asking right after this makes the model keep a yes, which the change of local id
             // below has to discard. The owner stays 4, but the local client is now 6.
             room.SetOwnerID(4);
             (void)model.IsOwnedLocallyInHierarchy();
             model.AttachToRoom("v.x.0", 6, false);
         },
         4, false},
        {"leaving the room",
         [this](auto& room, auto&, auto&) {
             // Here too a yes is kept first. Leaving the room turns it to no, since there is no
             // local client any more, while the owner id is still found through the parents.
             room.SetOwnerID(4);
             (void)model.IsOwnedLocallyInHierarchy();
             model.DetachFromRoom();
         },
         4, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        RealtimeModel room, view, other;
        view.SetParent(&room);
        other.SetOwnerID(6);
        // The model is shared by all cases, and the one that sets its own owner leaves 6 behind;
        // -1 clears it.
        model.SetOwnerID(-1);
        model.SetParent(&view);
        model.AttachToRoom("v.x.0", 4, false);
        // These checks also make the model work out and keep its answers, so the change that
        // follows is tested against kept ones.
        ASSERT_EQ(model.OwnerIDInHierarchy(), -1);
        ASSERT_FALSE(model.IsOwnedLocallyInHierarchy());
        test.apply(room, view, other);
        EXPECT_EQ(model.OwnerIDInHierarchy(), test.owner);
        EXPECT_EQ(model.IsOwnedLocallyInHierarchy(), test.ownedLocally);
        // The parents are destroyed at the end of each round while the model lives on, so it must
        // let go of them first.
        model.SetParent(nullptr);
    }
}

TEST_F(RealtimeModelTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    LogCapture capture;
    // This handler runs between the fixture's listener and the next one, so the journal shows that
    // the failure stops neither.
    model.numberDidChange.AddListener(
        [](ProbeModel&, const std::int32_t&) { throw std::runtime_error("handler broke"); });
    model.numberDidChange.AddListener(
        [this](ProbeModel&, const std::int32_t&) { journal.push_back("after the failure"); });
    model.number.Set(3);
    EXPECT_THAT(journal, ElementsAre("number=3 name=<missing>", "after the failure"));
    EXPECT_TRUE(capture.Contains("handler broke", LogLevel::Error));
    EXPECT_TRUE(capture.Contains("Exception", LogLevel::Error));
    EXPECT_EQ(model.number.Get(), 3) << "the setter completed";

    // A remote update completes too, and the other property's event still fires.
    model.ConfirmWrite(
        DecodeUpdate(model.WriteUpdate(Delivery::Reliable, WriteScope::All)).Value());
    model.ReadUpdate(Remote({{3, std::int32_t{4}}, {2, RealtimeString{"Ada"}}}));
    EXPECT_EQ(journal.back(), "name=Ada number=4");
}

// The first handler removes the second and adds a third while the event is being delivered. The
// removal counts at once, although the second was subscribed when the delivery began; the addition
// counts from the next Invoke.
TEST_F(RealtimeModelTest, HandlersRemovedDuringAnEventAreNotCalled) {
    Event<int> event("test");
    std::vector<std::string> calls;
    Subscription second;
    event.AddListener([&](int) {
        calls.push_back("first");
        second.Reset();
        event.AddListener([&](int) { calls.push_back("added"); });
    });
    second = event.Subscribe([&](int) { calls.push_back("second"); });
    event.Invoke(1);
    EXPECT_THAT(calls, ElementsAre("first"));
    // The second delivery reaches the handler added during the first. The first handler adds
    // another one now, which is not called in this round, so there is just one "added".
    event.Invoke(2);
    EXPECT_THAT(calls, ElementsAre("first", "first", "added"));
}

}  // namespace
}  // namespace engine::realtime::testing
