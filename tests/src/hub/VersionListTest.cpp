// The card's version list built from recorded answers, on a manual clock: the row order, and
// answers without threads or state rules.

#include "src/hub/HubPrefabs.h"
#include "src/hub/data/HubRecordReader.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/Clock.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

namespace {

class VersionListTest : public ::testing::Test {
protected:
    // The template must be registered before it is instantiated. If the card is null, the fatal
    // assertion leaves SetUp and the test body is not run, so the pointers below are not used
    // unset.
    void SetUp() override {
        RegisterHubPrefabs();
        card = engine::Prefabs::Instantiate(world, "Prefabs/UI_HubCard");
        ASSERT_NE(card, nullptr);
        world.Step(0.02);
        versions = card->GetComponent<UI_HubCard>()->versionDropdown.Get();
    }

    // Reads `answer` as the threads answer and builds the list; true when it opened.
    bool Populate(const std::string& answer) {
        // A failed read is reported and then treated as an empty list, so the error result is
        // never dereferenced.
        auto read = HubRecordReader::ReadArrayText<TQHubData::TQVersion>(answer);
        EXPECT_TRUE(read) << read.ErrorText();
        bool opened = false;
        // The callback stands for opening the list, and opened is read as soon as this call
        // returns, so the callback has to run within it to count.
        UI_HubListings_V2::PopulateDigitalThread(
            read ? *read : std::vector<TQHubData::TQVersion>{}, *card,
            [&](const engine::ui::EventData& data) {
                opened = true;
                // The qualified name calls the base dropdown's click handling directly and
                // bypasses any override in the dropdown's own class.
                versions->dropdown->engine::ui::Dropdown::OnPointerClick(data);
            },
            engine::ui::EventData{});
        return opened;
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const auto& option : versions->dropdown->Options()) labels.push_back(option.text);
        return labels;
    }

    engine::ManualClock clock;
    engine::World world{clock};
    // Both pointers refer to objects owned by the world and are valid only while the card exists.
    engine::SceneObject* card = nullptr;
    UI_VersionDropdown* versions = nullptr;
};

// The threads of all major versions are joined in order, then the very last one moves to the
// front: A, B and C, D become D, A, B, C.
TEST_F(VersionListTest, TheLastThreadLeadsAndTheOthersKeepTheirOrder) {
    struct Case {
        const char* answer;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {R"([{"threads": [{"versionLabel": "A"}, {"versionLabel": "B"}]},
             {"threads": [{"versionLabel": "C"}, {"versionLabel": "D"}]}])",
         {"D", "A", "B", "C"}},
        {R"([{"threads": [{"versionLabel": "A"}]}])", {"A"}},
        // A major version without threads adds nothing.
        {R"([{"threads": [{"versionLabel": "A"}]}, {"majorVersion": "2"},
             {"threads": [{"versionLabel": "B"}]}])",
         {"B", "A"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.answer);
        ASSERT_TRUE(Populate(item.answer));
        EXPECT_EQ(Labels(), item.rows);
        // Option texts and itemData are parallel, so a row's index must find its own thread in
        // both. The sizes are asserted before indexing.
        ASSERT_EQ(versions->itemData.size(), item.rows.size());
        for (std::size_t index = 0; index < item.rows.size(); ++index)
            EXPECT_EQ(versions->itemData[index].thread.versionLabel, item.rows[index]);
        // The same card serves the next row of the table, so the list is closed and a frame is run
        // first.
        versions->dropdown->Hide();
        world.Step(0.02);
    }
}

// No versions, a version without a threads key and an empty threads array all end alike: the
// callback is not called and the list stays closed.
TEST_F(VersionListTest, NoThreadMeansNoOptionsAndAClosedList) {
    for (const char* answer : {"[]", R"([{"majorVersion": "1"}])", R"([{"threads": []}])"}) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(Populate(answer));
        EXPECT_FALSE(versions->dropdown->IsExpanded());
    }
}

TEST_F(VersionListTest, AThreadWithoutStateRulesGetsNoChipStyling) {
    ASSERT_TRUE(Populate(R"([{"threads": [
        {"versionLabel": "1.0.0", "hubVisibility": true},
        {"versionLabel": "1.1.0", "versionName": "<b>Pump</b>", "hubVisibility": true,
         "assetStateRules": {"chipState": "Locked"}}]}])"));
    // The list content is fetched after Populate has opened the dropdown, since the rows to
    // inspect belong to the open list.
    engine::SceneObject* content = versions->dropdownListContent.Get();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->ChildCount(), 3u);  // the template and two rows
    // Child 0 is the template. The last thread leads, so 1.1.0 with its Locked state is child 1
    // and 1.0.0 is child 2, the reverse of the answer's order.
    engine::SceneObject& locked = content->Child(1);
    engine::SceneObject& plain = content->Child(2);
    // The Locked chip state makes the row unselectable, whereas a thread without rules keeps a
    // usable toggle and has no environment icon.
    EXPECT_FALSE(locked.GetComponent<engine::ui::Toggle>()->interactable);
    EXPECT_TRUE(plain.GetComponent<engine::ui::Toggle>()->interactable);
    EXPECT_EQ(plain.FindChild("EnvironmentIcon")->GetComponent<engine::ui::Image>()->sprite,
              nullptr);
    EXPECT_EQ(plain.FindChild("VersionTitle")->GetComponent<engine::ui::Text>()->PlainText(),
              "Original");
    // A version name is shown as text, never as markup.
    EXPECT_EQ(locked.FindChild("VersionTitle")->GetComponent<engine::ui::Text>()->PlainText(),
              "<b>Pump</b>");
}

}  // namespace
