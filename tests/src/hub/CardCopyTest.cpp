// Cards are copies of one card template: each copy's parts link inside that copy, its listeners
// are its own, and a change in one card shows in no other card nor in the template.

#include "src/hub/HubPrefabs.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_KELBCompatibility.h"
#include "src/hub/permissions/UI_PermissionsAccess.h"
#include "src/hub/permissions/UI_PermissionsHoverAccess.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/Clock.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds two cards under one parent, hovers both badges so that their tips exist, and then checks
// the cards against each other and against the kept template. SetUp must finish first, because
// Links reads through the tips that the hovers make. Links flattens a card's handles into named
// object pointers by way of ObjectOf, and Within walks up the parents to decide whether such an
// object belongs to the card. The second test compares live state instead: text, colour, active
// flags and listener counts.
bool Within(const engine::SceneObject* object, const engine::SceneObject& card) {
    // The walk starts at the object itself, so a link to the card's own root counts as inside. A
    // null object skips the loop and gives false.
    for (; object != nullptr; object = object->Parent()) {
        if (object == &card) return true;
    }
    return false;
}

// Lets one lambda in Links take handles to objects and handles to components alike. The branch is
// picked at compile time, so Owner() is only asked of component types.
template <typename T>
const engine::SceneObject* ObjectOf(const engine::Handle<T>& handle) {
    if constexpr (std::is_same_v<T, engine::SceneObject>) {
        return handle.Get();
    } else {
        // An empty handle becomes null instead of being followed, so the test can report the
        // broken link by its name.
        return handle ? &handle->Owner() : nullptr;
    }
}

class CardCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHubPrefabs();
        // Two copies are the least that can show a link leading into the wrong card.
        for (int index = 0; index < 2; ++index) {
            engine::SceneObject* card =
                engine::Prefabs::Instantiate(world, "Prefabs/UI_HubCard", &content);
            // A failed ASSERT ends SetUp, and gtest then skips the test body, so the tests may use
            // cards[0] and cards[1] without checking the size.
            ASSERT_NE(card, nullptr);
            cards.push_back(card);
        }
        world.Step(0.02);
        // A badge makes each tip on the first hover that shows it: a locked listing's, then an
        // open one's.
        for (engine::SceneObject* card : cards) {
            UI_PermissionsAccess& badge = *card->GetComponent<UI_HubCard>()->permissionsAccess;
            auto& trigger = *badge.Owner().GetComponent<engine::ui::EventTrigger>();
            // Each pass makes one of the two tips, since a hover makes only the tip that fits the
            // listing last filled in. The open listing comes last, so that is the state in which
            // both badges enter the tests.
            for (bool unlocked : {false, true}) {
                auto listing = std::make_shared<TQHubData::TQListing>();
                listing->isUnlocked = unlocked;
                badge.SetAccess(listing);
                ASSERT_TRUE(trigger.Invoke(engine::ui::EventTriggerType::PointerEnter));
                // Leaving hides the tip again but keeps it, so its links can still be read.
                ASSERT_TRUE(trigger.Invoke(engine::ui::EventTriggerType::PointerExit));
            }
        }
    }

    // Every link a card's parts hold, by name, as the objects they lead to.
    static std::vector<std::pair<std::string, const engine::SceneObject*>> Links(
        engine::SceneObject& card) {
        std::vector<std::pair<std::string, const engine::SceneObject*>> links;
        auto* parts = card.GetComponent<UI_HubCard>();
        // A card without the component yields an empty list, which the count in the test turns
        // into a failure.
        if (parts == nullptr) return links;
        auto add = [&](const char* name, const auto& handle) {
            links.emplace_back(name, ObjectOf(handle));
        };
        add("cardTitle", parts->cardTitle);
        add("companyName", parts->companyName);
        add("cardType", parts->cardType);
        add("appIcon", parts->appIcon);
        add("previewImage", parts->previewImage);
        add("companyIcon", parts->companyIcon);
        add("clickEvent", parts->clickEvent);
        add("classificationBackground", parts->classificationBackground);
        add("classificationText", parts->classificationText);
        add("permissionsAccess", parts->permissionsAccess);
        add("kelbCompatibility", parts->kelbCompatibility);
        add("versionDropdown", parts->versionDropdown);
        add("sandboxBanner", parts->sandboxBanner);
        // From here on the list reads through handles added above, so cardType, permissionsAccess,
        // kelbCompatibility and versionDropdown must be set before Links is called.
        add("cardType.card", parts->cardType->card);
        add("cardType.typeLabel", parts->cardType->typeLabel);
        UI_PermissionsAccess& badge = *parts->permissionsAccess;
        add("badge.icon", badge.icon);
        add("badge.hoverTipAccess", badge.hoverTipAccess);
        add("badge.hoverTipNoAccess", badge.hoverTipNoAccess);
        // Relies on the open listing's hover in SetUp; before that hover there is no such tip to
        // read.
        auto& tip = *badge.hoverTipAccess->GetComponent<UI_PermissionsHoverAccess>();
        add("tip.profilePicture", tip.profilePicture);
        // Every label adds four links: itself and its three parts.
        for (const auto& label : tip.permissionsLabels) {
            add("tip.label", label);
            add("tip.label.groupIcon", label->groupIcon);
            add("tip.label.labelStatus", label->labelStatus);
            add("tip.label.labelStatusText", label->labelStatusText);
        }
        UI_KELBCompatibility& kelb = *parts->kelbCompatibility;
        add("kelb.icon", kelb.icon);
        add("kelb.hoverTip", kelb.hoverTip);
        add("kelb.compatibilityText", kelb.compatibilityText);
        UI_VersionDropdown& versions = *parts->versionDropdown;
        add("versions.selectedVersion", versions.selectedVersion);
        add("versions.dropdown", versions.dropdown);
        add("dropdown.captionText", versions.dropdown->captionText);
        add("dropdown.captionImage", versions.dropdown->captionImage);
        return links;
    }

    // Members are initialised in this order: the world takes the clock, and content is created in
    // the world. Moving one above what it uses would read an object not yet built.
    engine::ManualClock clock;
    engine::World world{clock};
    engine::SceneObject& content = world.CreateObject("Content");
    std::vector<engine::SceneObject*> cards;
};

TEST_F(CardCopyTest, EveryLinkOfACardLeadsIntoThatCard) {
    for (engine::SceneObject* card : cards) {
        auto links = Links(*card);
        // 13 links of the card itself, 2 of its type, 3 of the badge, 1 picture, 5 labels with 4
        // each, 3 of kelb, 2 of versions and 2 of the dropdown: 13+2+3+1+20+3+2+2 = 46. A link
        // added to Links, or another label in the tip, changes this number.
        ASSERT_EQ(links.size(), 46u);
        for (const auto& [name, object] : links) {
            ASSERT_NE(object, nullptr) << name;
            EXPECT_TRUE(Within(object, *card)) << name;
        }
    }
    // Index 0 is cardTitle because Links adds it first; reordering the calls there breaks this
    // check.
    EXPECT_EQ(Links(*cards[0])[0].second->name, "CardTitle");
    EXPECT_NE(Links(*cards[0])[0].second, Links(*cards[1])[0].second);
}

TEST_F(CardCopyTest, AChangeInOneCardShowsInNoOtherNorInTheTemplate) {
    engine::SceneObject& kept = world.Templates();
    // Two cards and their tips were made by now, yet one entry is kept: both cards come from the
    // same template.
    ASSERT_EQ(kept.ChildCount(), 1u);
    engine::SceneObject& prototype = kept.Child(0).Child(0);
    auto* first = cards[0]->GetComponent<UI_HubCard>();
    auto* second = cards[1]->GetComponent<UI_HubCard>();

    // Changes three kinds of state, a text, a colour and an active flag, each on a different part
    // of the first card.
    first->cardTitle->text = "Pump Safety";
    first->permissionsAccess->icon->color = engine::ui::Color{1.0f, 0.0f, 0.0f, 1.0f};
    first->sandboxBanner->SetActive(true);
    for (engine::SceneObject* other : {cards[1], &prototype}) {
        auto* parts = other->GetComponent<UI_HubCard>();
        // The expected values are those of a card whose title was never filled in.
        EXPECT_EQ(parts->cardTitle->text, "");
        EXPECT_EQ(parts->permissionsAccess->icon->color, engine::ui::Color::White());
        EXPECT_FALSE(parts->sandboxBanner->ActiveSelf());
    }

    // Hovering one card's compatibility badge shows that card's tip alone.
    auto* trigger = first->kelbCompatibility->Owner().GetComponent<engine::ui::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->Invoke(engine::ui::EventTriggerType::PointerEnter));
    EXPECT_TRUE(first->kelbCompatibility->hoverTip->ActiveSelf());
    EXPECT_FALSE(second->kelbCompatibility->hoverTip->ActiveSelf());
    EXPECT_TRUE(trigger->Invoke(engine::ui::EventTriggerType::PointerExit));
    EXPECT_FALSE(first->kelbCompatibility->hoverTip->ActiveSelf());

    // Each card has its own listeners; the template has none and never woke.
    auto* prototypeParts = prototype.GetComponent<UI_HubCard>();
    // Had the copies shared one event, both cards' listeners would sit in it and the count would
    // be 2.
    EXPECT_EQ(first->versionDropdown->dropdown->onValueChanged.ListenerCount(), 1u);
    EXPECT_EQ(second->versionDropdown->dropdown->onValueChanged.ListenerCount(), 1u);
    EXPECT_EQ(prototypeParts->versionDropdown->dropdown->onValueChanged.ListenerCount(), 0u);
    EXPECT_FALSE(prototypeParts->IsActiveAndEnabled());
    EXPECT_TRUE(first->IsActiveAndEnabled());
}

}  // namespace
