// Copies of a subtree: what is copied, where the copy's links lead, when it wakes, and the
// prefabs that are built once and copied.

#include "engine/core/CloneMap.h"
#include "engine/core/Prefabs.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// A part that links to other objects and components, and notes what it saw when it woke.
struct Linked : Component {
    int value = 0;
    Handle<SceneObject> object;
    Handle<Linked> peer;
    std::vector<Handle<SceneObject>> objects;
    std::vector<std::string> woke;  // the linked object's name at each Awake

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Linked>(*this); }

protected:
    void Awake() override { woke.push_back(object ? object->name : "<none>"); }
    void RepointReferences(const CloneMap& map) override {
        map.Repoint(object);
        map.Repoint(peer);
        map.Repoint(objects);
    }
};

struct Plain : Component {};  // cannot be copied

// True when `object` is `root` or lies below it.
bool Within(const SceneObject* object, const SceneObject& root) {
    for (; object != nullptr; object = object->Parent()) {
        if (object == &root) return true;
    }
    return false;
}

class CloneTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
};

TEST(CloneMapTest, EachSourceLeadsToItsCopyAndNothingElseToAny) {
    // Maps of no entry, one, and more than fit a small table, used again after a clear.
    std::vector<std::unique_ptr<Object>> sources;
    std::vector<std::unique_ptr<Object>> copies;
    for (int index = 0; index < 300; ++index) {
        sources.push_back(std::make_unique<Object>());
        copies.push_back(std::make_unique<Object>());
    }
    Object outside;
    CloneMap map;
    for (std::size_t count : {0u, 1u, 7u, 300u, 40u}) {
        map.Clear();
        for (std::size_t index = 0; index < count; ++index)
            map.Add(*sources[index], *copies[index]);
        map.Seal();
        for (std::size_t index = 0; index < sources.size(); ++index) {
            Object* expected = index < count ? copies[index].get() : nullptr;
            ASSERT_EQ(map.CopyOf(sources[index].get()), expected) << count << " entries, " << index;
        }
        EXPECT_EQ(map.CopyOf(&outside), nullptr);
        EXPECT_EQ(map.CopyOf(nullptr), nullptr);
    }
}

TEST_F(CloneTest, ACopyHasTheSourcesPartsAndLinksLeadIntoTheCopy) {
    SceneObject& outside = world.CreateObject("Outside");
    SceneObject& card = world.CreateObject("Card");
    card.tag = "Asset_image";
    card.layer = 5;
    SceneObject& title = world.CreateObject("Title", &card);
    title.transform.localPosition = {1.0f, 2.0f, 3.0f};
    title.transform.localScale = {2.0f, 2.0f, 2.0f};
    SceneObject& tip = world.CreateObject("Tip", &title);
    tip.SetActive(false);
    auto& top = card.AddComponent<Linked>();
    auto& below = tip.AddComponent<Linked>();
    below.SetEnabled(false);
    top.value = 7;
    top.object = &tip;
    top.peer = &below;
    top.objects = {&title, &outside, nullptr};
    below.object = &outside;
    below.peer = &top;

    SceneObject& copy = card.Clone(&outside);

    EXPECT_EQ(copy.Parent(), &outside);
    EXPECT_EQ(copy.name, "Card");
    EXPECT_EQ(copy.tag, "Asset_image");
    EXPECT_EQ(copy.layer, 5);
    SceneObject* copiedTitle = copy.FindChild("Title");
    SceneObject* copiedTip = copy.FindChild("Title/Tip");
    ASSERT_NE(copiedTitle, nullptr);
    ASSERT_NE(copiedTip, nullptr);
    EXPECT_NE(copiedTitle, &title);
    EXPECT_EQ(copiedTitle->transform.localPosition, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copiedTitle->transform.localScale, glm::vec3(2.0f));
    EXPECT_TRUE(copy.ActiveSelf());
    EXPECT_FALSE(copiedTip->ActiveSelf());

    auto* copiedTop = copy.GetComponent<Linked>();
    auto* copiedBelow = copiedTip->GetComponent<Linked>();
    ASSERT_NE(copiedTop, nullptr);
    ASSERT_NE(copiedBelow, nullptr);
    EXPECT_EQ(copiedTop->value, 7);
    EXPECT_FALSE(copiedBelow->Enabled());
    // Links into the source lead to their copies; links outside it stay.
    EXPECT_EQ(copiedTop->object.Get(), copiedTip);
    EXPECT_EQ(copiedTop->peer.Get(), copiedBelow);
    ASSERT_EQ(copiedTop->objects.size(), 3u);
    EXPECT_EQ(copiedTop->objects[0].Get(), copiedTitle);
    EXPECT_EQ(copiedTop->objects[1].Get(), &outside);
    EXPECT_EQ(copiedTop->objects[2].Get(), nullptr);
    EXPECT_EQ(copiedBelow->object.Get(), &outside);
    EXPECT_EQ(copiedBelow->peer.Get(), copiedTop);
    // The source is as it was.
    EXPECT_EQ(top.object.Get(), &tip);
    EXPECT_EQ(below.peer.Get(), &top);
}

TEST_F(CloneTest, ACopyWakesWholeAndLivesApartFromItsSourceAndTheOtherCopies) {
    // A source that never woke, as a template outside the scene is.
    SceneObject& holder = world.Templates();
    SceneObject& card = world.CreateObject("Card", &holder);
    SceneObject& label = world.CreateObject("Label", &card);
    auto& part = card.AddComponent<Linked>();
    part.object = &label;
    ASSERT_TRUE(part.woke.empty());

    SceneObject& first = card.Clone(nullptr);
    SceneObject& second = card.Clone(nullptr);
    auto* firstPart = first.GetComponent<Linked>();
    auto* secondPart = second.GetComponent<Linked>();
    // Each woke once, already linked to its own label.
    EXPECT_EQ(firstPart->woke, std::vector<std::string>{"Label"});
    EXPECT_EQ(firstPart->object.Get(), first.FindChild("Label"));
    EXPECT_EQ(secondPart->object.Get(), second.FindChild("Label"));
    EXPECT_TRUE(part.woke.empty());
    EXPECT_TRUE(firstPart->IsActiveAndEnabled());
    EXPECT_FALSE(part.IsActiveAndEnabled());

    // A change in one shows in no other.
    firstPart->value = 3;
    firstPart->object->name = "Renamed";
    world.CreateObject("Extra", &first);
    EXPECT_EQ(part.value, 0);
    EXPECT_EQ(secondPart->value, 0);
    EXPECT_EQ(label.name, "Label");
    EXPECT_EQ(second.FindChild("Label")->name, "Label");
    EXPECT_EQ(card.ChildCount(), 1u);
    EXPECT_EQ(second.ChildCount(), 1u);
    // Destroying a copy leaves the others and the source whole.
    Handle<Linked> secondHandle(secondPart);
    world.Destroy(first);
    EXPECT_TRUE(secondHandle);
    EXPECT_EQ(part.object.Get(), &label);
}

TEST_F(CloneTest, ACopiedPrefabIsBuiltOncePerWorldOutsideTheSceneAndWiredPerCopy) {
    int built = 0;
    std::vector<SceneObject*> wired;
    Prefabs::RegisterCopied(
        "Prefabs/CloneTestCard",
        [&](World& target, SceneObject* parent) -> SceneObject& {
            ++built;
            SceneObject& made = target.CreateObject("Card", parent);
            made.AddComponent<Linked>().object = &target.CreateObject("Label", &made);
            return made;
        },
        [&](SceneObject& copy) { wired.push_back(&copy); });

    SceneObject& parent = world.CreateObject("Content");
    SceneObject* first = Prefabs::Instantiate(world, "Prefabs/CloneTestCard", &parent);
    SceneObject* second = Prefabs::Instantiate(world, "Prefabs/CloneTestCard", &parent);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(wired, (std::vector<SceneObject*>{first, second}));
    EXPECT_EQ(first->Parent(), &parent);
    EXPECT_TRUE(Within(first->GetComponent<Linked>()->object.Get(), *first));

    // The template is seen by no search: only the two copies are.
    EXPECT_EQ(world.FindAll<Linked>(IncludeInactive::Yes).size(), 2u);
    int cards = 0;
    world.VisitObjects([&](SceneObject& object) { cards += object.name == "Card" ? 1 : 0; });
    EXPECT_EQ(cards, 2);

    // Another world builds its own.
    ManualClock otherClock;
    World other{otherClock};
    ASSERT_NE(Prefabs::Instantiate(other, "Prefabs/CloneTestCard"), nullptr);
    EXPECT_EQ(built, 2);
}

using CloneDeathTest = CloneTest;

TEST_F(CloneDeathTest, CopyingAPartThatCannotBeCopiedIsAProgrammingError) {
    SceneObject& card = world.CreateObject("Card");
    world.CreateObject("Child", &card).AddComponent<Plain>();
    EXPECT_DEATH(card.Clone(nullptr), "cannot be copied");
}

}  // namespace
}  // namespace engine
