// Rays into the world's canvases: which canvases a ray can reach as canvases and their objects
// are switched on and off, nested or not.

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/UIRaycaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

}  // namespace
}  // namespace engine::xr
