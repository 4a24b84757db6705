#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

// A 1000 x 800 root holding a panel inset by 10 on each side, a card at the panel's upper left
// and a fill stretched over the panel with a stretched child of its own. A side root of 200 x 100
// takes the fill when it moves. Rectangles keep their last layout, so each change must reach
// exactly the rectangles it resizes or moves.
struct Layout {
    ManualClock clock;
    World world{clock};
    RectTransform& root = Make("Root", nullptr);
    RectTransform& side = Make("Side", nullptr);
    RectTransform& panel = Make("Panel", &root);
    RectTransform& card = Make("Card", &panel);
    RectTransform& fill = Make("Fill", &panel);
    RectTransform& inner = Make("Inner", &fill);

    Layout() {
        root.SetSizeDelta({1000.0f, 800.0f});
        side.SetSizeDelta({200.0f, 100.0f});
        panel.StretchToParent();
        panel.SetOffsetMin({10.0f, 10.0f});
        panel.SetOffsetMax({-10.0f, -10.0f});
        card.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        card.SetPivot({0.0f, 1.0f});
        card.SetSizeDelta({100.0f, 50.0f});
        card.SetAnchoredPosition({20.0f, -30.0f});
        fill.StretchToParent();
        inner.StretchToParent();
    }

    RectTransform& Make(std::string name, RectTransform* parent) {
        SceneObject* parentObject = parent ? &parent->Owner() : nullptr;
        return *RectTransform::CreateObject(world, std::move(name), parentObject)
                    .GetComponent<RectTransform>();
    }
};

TEST(RectTransformTest, ChangesReachTheRectanglesTheyResizeOrMove) {
    struct Case {
        std::string change;
        std::function<void(Layout&)> apply;
        glm::vec2 cardPosition;
        glm::vec2 innerSize;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Layout&) {}, {-470.0f, 360.0f}, {980.0f, 780.0f}},
        // The panel shrinks with the root; the card keeps its size and follows the panel's top.
        {"root resized",
         [](Layout& l) {
             l.root.SetSizeDelta({600.0f, 400.0f});
         },
         {-270.0f, 160.0f},
         {580.0f, 380.0f}},
        // Same size, new origin: the card is placed against the moved corner.
        {"panel pivot",
         [](Layout& l) {
             l.panel.SetPivot({0.0f, 0.0f});
         },
         {20.0f, 750.0f},
         {980.0f, 780.0f}},
        // Moving the panel moves its children through the transform, not through their layout.
        {"panel moved",
         [](Layout& l) {
             l.panel.SetAnchoredPosition({50.0f, 50.0f});
         },
         {-470.0f, 360.0f},
         {980.0f, 780.0f}},
        {"panel height",
         [](Layout& l) { l.panel.SetSizeWithCurrentAnchors(Axis::Vertical, 200.0f); },
         {-470.0f, 70.0f},
         {980.0f, 200.0f}},
        // A new parent of another size resizes the stretched subtree at once.
        {"fill reparented",
         [](Layout& l) { l.fill.Owner().SetParent(&l.side.Owner()); },
         {-470.0f, 360.0f},
         {200.0f, 100.0f}},
        {"fill reparented, then the side resized",
         [](Layout& l) {
             l.fill.Owner().SetParent(&l.side.Owner());
             l.side.SetSizeDelta({300.0f, 40.0f});
         },
         {-470.0f, 360.0f},
         {300.0f, 40.0f}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.change);
        Layout layout;
        item.apply(layout);
        EXPECT_EQ(layout.card.PositionInParent(), item.cardPosition);
        glm::vec3 placed = layout.card.GetTransform().localPosition;
        EXPECT_EQ(glm::vec2(placed.x, placed.y), item.cardPosition);
        EXPECT_EQ(layout.card.LocalRect().Size(), glm::vec2(100.0f, 50.0f));
        EXPECT_EQ(layout.inner.LocalRect().Size(), item.innerSize);
        EXPECT_EQ(layout.inner.LocalRect(), layout.fill.LocalRect());
    }
}

// A grid's content, stretched across a 1520 x 1000 root and hung from its top, with cards hung
// from its top left as the hub places them.
struct Grid {
    ManualClock clock;
    World world{clock};
    RectTransform& root = Make("Root", nullptr);
    RectTransform& content = Make("Content", &root);
    std::vector<RectTransform*> cards;

    Grid() {
        root.SetSizeDelta({1520.0f, 1000.0f});
        content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        content.SetPivot({0.5f, 1.0f});
        content.SetSizeDelta({0.0f, 0.0f});
        for (int index = 0; index < 6; ++index) AddCard();
        Grow();
    }

    RectTransform& Make(std::string name, RectTransform* parent) {
        SceneObject* parentObject = parent ? &parent->Owner() : nullptr;
        return *RectTransform::CreateObject(world, std::move(name), parentObject)
                    .GetComponent<RectTransform>();
    }
    // Made apart and moved under the content, then placed, as a page's cards are.
    RectTransform& AddCard() {
        RectTransform& card = Make("Card_" + std::to_string(cards.size() + 1), nullptr);
        card.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        card.SetPivot({0.0f, 1.0f});
        card.SetSizeDelta({340.0f, 420.0f});
        card.Owner().SetParent(&content.Owner(), SceneObject::KeepWorld::No);
        std::size_t index = cards.size();
        card.SetAnchoredPosition({20.0f + (index % 4) * 360.0f, -20.0f - (index / 4) * 440.0f});
        cards.push_back(&card);
        return card;
    }
    // A row more.
    void Grow() {
        content.SetSizeWithCurrentAnchors(Axis::Vertical, content.LocalRect().height + 440.0f);
    }

    // Every rectangle below the content, as it stands.
    std::vector<std::pair<Rect, glm::vec3>> Placed() const {
        std::vector<std::pair<Rect, glm::vec3>> placed;
        std::function<void(const SceneObject&)> visit = [&](const SceneObject& object) {
            for (std::size_t index = 0; index < object.ChildCount(); ++index) {
                const SceneObject& child = object.Child(index);
                if (const RectTransform* rect = RectTransform::Of(child)) {
                    placed.emplace_back(rect->LocalRect(), child.transform.localPosition);
                }
                visit(child);
            }
        };
        visit(content.Owner());
        return placed;
    }
};

// A grid that grows does not walk cards its growth cannot move; whatever joined, left or changed
// in between, every rectangle ends where a full layout puts it.
TEST(RectTransformTest, AGrowingGridLeavesEveryChildWhereAFullLayoutPutsIt) {
    struct Case {
        std::string change;
        std::function<void(Grid&)> apply;
    };
    const std::vector<Case> cases = {
        {"a page of cards",
         [](Grid& g) {
             for (int index = 0; index < 4; ++index) g.AddCard();
         }},
        {"a stretched child comes", [](Grid& g) { g.Make("Fill", &g.content).StretchToParent(); }},
        {"a card comes unplaced, keeping its place in the world",
         [](Grid& g) {
             RectTransform& stray = g.Make("Stray", &g.root);
             stray.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
             stray.SetAnchoredPosition({700.0f, -900.0f});
             stray.Owner().SetParent(&g.content.Owner(), SceneObject::KeepWorld::Yes);
         }},
        {"a card's anchors change",
         [](Grid& g) {
             g.cards[2]->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
         }},
        {"a card goes and an object without a rectangle comes",
         [](Grid& g) {
             g.world.Destroy(g.cards[1]->Owner());
             g.world.CreateObject("Plain", &g.content.Owner());
         }},
        {"a card goes and an unplaced sleeping one comes",
         [](Grid& g) {
             g.world.Destroy(g.cards[3]->Owner());
             SceneObject& sleeping = g.world.CreateObject("Sleeping", &g.content.Owner());
             sleeping.SetActive(false);
             sleeping.AddComponent<RectTransform>().StretchToParent();
         }},
        {"a card moves to another parent and a stretched child comes",
         [](Grid& g) {
             g.cards[0]->Owner().SetParent(&g.root.Owner());
             g.Make("Fill", &g.content).StretchToParent();
         }},
        {"the grid narrows",
         [](Grid& g) {
             g.root.SetSizeDelta({1000.0f, 1000.0f});
         }},
        {"the grid's pivot moves",
         [](Grid& g) {
             g.content.SetPivot({0.0f, 0.0f});
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.change);
        Grid grid;
        item.apply(grid);
        grid.Grow();
        grid.AddCard();
        grid.Grow();
        auto grown = grid.Placed();
        grid.content.ApplyLayout();
        EXPECT_EQ(grown, grid.Placed());
    }
}

}  // namespace
}  // namespace engine::ui
