// Rays into the world's canvases: which canvases a ray can reach as canvases and their objects
// are switched on and off, nested or not, and that skipping the branches a ray's point misses
// finds what a walk of every object finds, as the tree changes under the kept bounds.

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/xr/UIRaycaster.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine::xr {
namespace {

using ui::RectTransform;

// A 1 m panel 2 m ahead holding a nested 0.5 m panel in its middle, each with a full-size
// image; a ray straight ahead meets the nested image, drawn on top.
struct Panels {
    // Builds the panels inside the given world and keeps plain pointers to them, so a Panels
    // object must not be used after its world is gone.
    explicit Panels(World& world) {
        outer = &RectTransform::CreateObject(world, "Outer");
        outerCanvas = &outer->AddComponent<ui::Canvas>();
        outer->GetComponent<RectTransform>()->SetSizeDelta({1000.0f, 1000.0f});
        outer->transform.localPosition = {0.0f, 1.5f, 2.0f};
        // At this scale 1000 units are 1 m. The nested panel inherits it, so its 500 units are 0.5
        // m.
        outer->transform.localScale = glm::vec3(0.001f);
        outer->AddComponent<ui::Image>();
        // No position is set for the nested panel, so it stays in the plane of the outer one and
        // only the drawing order decides which image the ray reports.
        inner = &RectTransform::CreateObject(world, "Inner", outer);
        innerCanvas = &inner->AddComponent<ui::Canvas>();
        inner->GetComponent<RectTransform>()->SetSizeDelta({500.0f, 500.0f});
        inner->AddComponent<ui::Image>();
    }
    SceneObject* outer = nullptr;
    SceneObject* inner = nullptr;
    ui::Canvas* outerCanvas = nullptr;
    ui::Canvas* innerCanvas = nullptr;
};

TEST(UIRaycasterTest, RaysReachTheCanvasesThatAreOnAndTheirNestedOnesThroughThem) {
    struct Case {
        const char* what;
        std::function<void(Panels&)> change;
        const char* hit;  // none: nothing hit
    };
    const Case cases[] = {
        {"both on: the nested image, found through the outer canvas", [](Panels&) {}, "Inner"},
        {"the outer canvas off: nothing below it either",
         [](Panels& panels) { panels.outerCanvas->SetEnabled(false); }, nullptr},
        {"the outer object inactive", [](Panels& panels) { panels.outer->SetActive(false); },
         nullptr},
        {"the outer canvas off and on again",
         [](Panels& panels) {
             panels.outerCanvas->SetEnabled(false);
             panels.outerCanvas->SetEnabled(true);
         },
         "Inner"},
        {"the nested canvas off: its image is still the outer canvas's element",
         [](Panels& panels) { panels.innerCanvas->SetEnabled(false); }, "Inner"},
        {"the nested object inactive: the outer image",
         [](Panels& panels) { panels.inner->SetActive(false); }, "Outer"},
        {"the nested object moved out from under the outer canvas: a root canvas of its own",
         [](Panels& panels) {
             // Once detached, the panel no longer inherits the outer scale and needs its own to be
             // 0.5 m wide. At z = 1 it stands in front of the outer panel at z = 2, so the nearer
             // canvas must win.
             panels.inner->SetParent(nullptr);
             panels.inner->transform.localPosition = {0.0f, 1.5f, 1.0f};
             panels.inner->transform.localScale = glm::vec3(0.001f);
         },
         "Inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own world, so a canvas switched off in one cannot affect the next.
        ManualClock clock;
        World world(clock);
        Panels panels(world);
        world.Step(0.01);
        // The change comes after the step and no other step follows, so the raycast has to see the
        // new state immediately.
        c.change(panels);
        // The ray starts at panel height and runs along +Z for up to 10 m, through the centres of
        // both panels. The mask has every bit set, so no layer is filtered out.
        const auto hit =
            UIRaycaster::RaycastAll(world, {0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, ~0u);
        if (!c.hit) {
            // The name is read only when the expectation fails, which means a hit exists to read
            // it from.
            EXPECT_FALSE(hit) << hit->element->name;
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->element->name, c.hit);
        }
    }
}

// Whether a canvas is a root is kept from ray to ray: each change that makes it one or takes that
// away must reach the next ray. The outer panel stands under a plain object here.
TEST(UIRaycasterTest, ARayAfterTheCanvasesMovedOrChangedSeesThemAsTheyAreNow) {
    struct Case {
        const char* what;
        std::function<void(Panels&, SceneObject& stand)> before;  // before the first ray
        std::function<void(Panels&, SceneObject& stand)> change;
        const char* first;
        const char* then;  // none: nothing hit
    };
    const Case cases[] = {
        {"the nested object moved out from under the outer canvas",
         {},
         [](Panels& panels, SceneObject&) {
             panels.inner->SetParent(nullptr);
             panels.inner->transform.localPosition = {0.0f, 1.5f, 1.0f};
             panels.inner->transform.localScale = glm::vec3(0.001f);
         },
         "Inner",
         "Inner"},
        {"a switched-off canvas added above the outer one: nothing below it",
         {},
         [](Panels&, SceneObject& stand) { stand.AddComponent<ui::Canvas>().SetEnabled(false); },
         "Inner",
         nullptr},
        {"the switched-off canvas above destroyed",
         [](Panels&, SceneObject& stand) { stand.AddComponent<ui::Canvas>().SetEnabled(false); },
         [](Panels&, SceneObject& stand) {
             stand.GetWorld().Destroy(*stand.GetComponent<ui::Canvas>());
         },
         nullptr, "Inner"},
        {"the outer panel moved under a switched-off canvas",
         {},
         [](Panels&, SceneObject& stand) {
             SceneObject& other = stand.GetWorld().CreateObject("Other");
             other.AddComponent<ui::Canvas>().SetEnabled(false);
             stand.SetParent(&other);
         },
         "Inner",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        World world(clock);
        SceneObject& stand = world.CreateObject("Stand");
        Panels panels(world);
        panels.outer->SetParent(&stand, SceneObject::KeepWorld::No);
        if (c.before) c.before(panels, stand);
        world.Step(0.01);
        const auto ray = [&] {
            world.Step(0.01);
            return UIRaycaster::RaycastAll(world, {0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f,
                                           ~0u);
        };
        for (const auto& [step, expected] : {std::pair{"first", c.first}, {"then", c.then}}) {
            SCOPED_TRACE(step);
            if (std::string(step) == "then") c.change(panels, stand);
            const auto hit = ray();
            if (!expected) {
                EXPECT_FALSE(hit) << hit->element->name;
            } else {
                ASSERT_TRUE(hit);
                EXPECT_EQ(hit->element->name, expected);
            }
        }
    }
}

// A canvas of nested rectangles of every kind a hub holds: stretched and point anchors, turns
// about the normal and out of the plane, scaled and flattened objects, scroll views with and
// without a viewport, images that take rays or not, inactive branches and plain objects.
class VariedCanvas {
public:
    explicit VariedCanvas(World& world, unsigned seed) : random(seed), world(world) {
        root = &RectTransform::CreateObject(world, "Canvas");
        root->AddComponent<ui::Canvas>();
        root->GetComponent<RectTransform>()->SetSizeDelta({1000.0f, 800.0f});
        root->transform.localPosition = {0.0f, 1.5f, 2.0f};
        root->transform.localScale = glm::vec3(0.001f);
        nodes.push_back(root);
        for (int index = 0; index < 160; ++index) AddNode();
    }

    SceneObject& Root() const { return *root; }

    // One change of the kinds a running hub makes; a direct transform write says so.
    void Change() {
        SceneObject& node = *nodes[Pick(nodes.size())];
        auto* rect = node.GetComponent<RectTransform>();
        switch (Pick(7)) {
            case 0:
                if (rect) rect->SetAnchoredPosition({Uniform(-300, 300), Uniform(-300, 300)});
                break;
            case 1:
                if (rect) rect->SetSizeDelta({Uniform(-50, 400), Uniform(-50, 400)});
                break;
            case 2:
                if (&node != root) node.SetActive(!node.ActiveSelf());
                break;
            case 3:
                AddNode();
                break;
            case 4: {
                SceneObject& parent = *nodes[Pick(nodes.size())];
                bool below = false;
                for (const SceneObject* at = &parent; at; at = at->Parent()) below |= at == &node;
                if (&node != root && !below) node.SetParent(&parent, SceneObject::KeepWorld::No);
                break;
            }
            case 5:
                if (rect && &node != root) {
                    node.transform.localScale = glm::vec3(Uniform(0.3f, 1.5f));
                    node.transform.localRotation = Turn();
                    rect->MarkMoved();
                }
                break;
            default:
                // The children of a rectangle move with its pivot.
                if (rect) rect->SetPivot({Uniform(0, 1), Uniform(0, 1)});
                break;
        }
    }

private:
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    }
    float Uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    }
    glm::quat Turn() {
        switch (Pick(6)) {
            case 0:
                return glm::angleAxis(Uniform(-3.0f, 3.0f), glm::vec3(0, 0, 1));
            case 1:
                return glm::angleAxis(Uniform(-0.6f, 0.6f), glm::vec3(0, 1, 0));
            default:
                return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        }
    }

    void AddNode() {
        SceneObject& parent = *nodes[Pick(nodes.size())];
        const std::string name = "Node" + std::to_string(nodes.size());
        if (Pick(25) == 0) {  // a plain object, without a rectangle
            nodes.push_back(&world.CreateObject(name, &parent));
            return;
        }
        SceneObject& node = RectTransform::CreateObject(world, name, &parent);
        auto* rect = node.GetComponent<RectTransform>();
        if (Pick(4) == 0) {
            rect->StretchToParent();
            rect->SetOffsetMin({Uniform(0, 40), Uniform(0, 40)});
        } else {
            rect->SetAnchors(glm::vec2(Uniform(0, 1)), glm::vec2(Uniform(0, 1)));
            rect->SetSizeDelta({Uniform(5, 300), Uniform(5, 300)});
            rect->SetAnchoredPosition({Uniform(-200, 200), Uniform(-200, 200)});
        }
        node.transform.localPosition.z = Uniform(-5, 5);
        node.transform.localRotation = Turn();
        if (Pick(12) == 0) node.transform.localScale = glm::vec3(Uniform(0.3f, 1.5f));
        if (Pick(40) == 0) node.transform.localScale.x = 0.0f;
        if (Pick(3) != 0) node.AddComponent<ui::Image>().raycastTarget = Pick(5) != 0;
        if (Pick(10) == 0) {
            auto& scroll = node.AddComponent<ui::ScrollRect>();
            if (Pick(2) == 0 && node.ChildCount() == 0) {
                SceneObject& viewport = RectTransform::CreateObject(world, name + "View", &node);
                viewport.GetComponent<RectTransform>()->StretchToParent();
                scroll.viewport = viewport.GetComponent<RectTransform>();
                nodes.push_back(&viewport);
            }
        }
        if (Pick(15) == 0) node.SetActive(false);
        nodes.push_back(&node);
    }

    std::mt19937 random;
    World& world;
    SceneObject* root = nullptr;
    std::vector<SceneObject*> nodes;
};

TEST(UIRaycasterTest, SkippingBranchesOutsideTheirBoundsFindsWhatAWalkOfEverythingFinds) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ManualClock clock;
        World world(clock);
        VariedCanvas canvas(world, seed);
        const auto& component = *canvas.Root().GetComponent<ui::Canvas>();
        int hits = 0;
        int compared = 0;
        for (int round = 0; round < 12; ++round) {
            // The rays cover the canvas and a margin around it, each change landing between
            // two sweeps so the bounds kept from the last sweep are the ones put to the test.
            for (float x = -0.6f; x <= 0.6f; x += 0.013f) {
                for (float y = 1.0f; y <= 2.0f; y += 0.017f) {
                    const glm::vec3 origin{x * 0.3f, 1.5f, 0.0f};
                    const glm::vec3 direction = glm::vec3(x, y, 2.0f) - origin;
                    auto skipping = UIRaycaster::Raycast(component, origin, direction, 10.0f, ~0u);
                    auto walking = UIRaycaster::Raycast(component, origin, direction, 10.0f, ~0u,
                                                        UIRaycaster::Walk::Everything);
                    ++compared;
                    ASSERT_EQ(static_cast<bool>(skipping), static_cast<bool>(walking))
                        << "x " << x << " y " << y << " round " << round;
                    if (!walking) continue;
                    ++hits;
                    ASSERT_EQ(skipping->element.Get(), walking->element.Get())
                        << walking->element->name << " round " << round;
                    ASSERT_EQ(skipping->scrollRect.Get(), walking->scrollRect.Get());
                }
            }
            for (int change = 0; change < 6; ++change) canvas.Change();
        }
        // The sweeps are worth something only when they hit.
        EXPECT_GT(hits, compared / 10);
    }
}

}  // namespace
}  // namespace engine::xr
