/*
 * Scrolls a list through a viewport and checks how the normalized position, the content's offset
 * and a linked scrollbar agree. Position 1 is the top and 0 the bottom, while the offset grows as
 * the list moves up, so the two run in opposite directions. Setting a position moves the content
 * at once; a change of the content's size is corrected on the next world step. The scrollbar and
 * the view drive each other.
 */
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::ui {
namespace {

// A 400 x 300 view over a list 900 high, anchored at the view's top.
class ScrollRectTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    SceneObject& canvas = RectTransform::CreateObject(world, "Canvas");
    SceneObject& scrollObject = RectTransform::CreateObject(world, "Scroll View", &canvas);
    ScrollRect& scroll = scrollObject.AddComponent<ScrollRect>();
    RectTransform& viewport = *RectTransform::CreateObject(world, "Viewport", &scrollObject)
                                   .GetComponent<RectTransform>();
    RectTransform& content = *RectTransform::CreateObject(world, "Content", &viewport.Owner())
                                  .GetComponent<RectTransform>();

    void SetUp() override {
        canvas.GetComponent<RectTransform>()->SetSizeDelta({1000.0f, 1000.0f});
        scrollObject.GetComponent<RectTransform>()->SetSizeDelta({400.0f, 300.0f});
        viewport.StretchToParent();
        // The content spans the viewport's width along its top edge, so a size delta of 0 in x
        // means full width, and y is the plain height. With the pivot on that edge too, the
        // anchored y is exactly how far the list has moved up.
        content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        content.SetPivot({0.5f, 1.0f});
        content.SetSizeDelta({0.0f, 900.0f});
        scroll.viewport = &viewport;
        scroll.content = &content;
        scroll.horizontal = false;
    }
};

TEST_F(ScrollRectTest, VerticalPositionRunsFromBottomToTopAndIsClamped) {
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1.0f);  // the list starts at its top
    struct Case {
        float asked;
        float read;
        float contentOffset;  // how far the list moved up, in canvas units
    };
    // The list can travel 900 - 300 = 600 units, and the offset is (1 - position) * 600: position
    // 0.25 gives 450. Requests outside 0..1 are clamped before that.
    const std::vector<Case> cases = {
        {0.25f, 0.25f, 450.0f}, {0.0f, 0.0f, 600.0f}, {1.7f, 1.0f, 0.0f},
        {-0.3f, 0.0f, 600.0f},  {0.5f, 0.5f, 300.0f},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.asked);
        scroll.SetVerticalNormalizedPosition(item.asked);
        EXPECT_NEAR(scroll.VerticalNormalizedPosition(), item.read, 1e-5);
        EXPECT_NEAR(content.AnchoredPosition().y, item.contentOffset, 1e-3);
    }
}

TEST_F(ScrollRectTest, ContentThatFitsReadsZeroAndDoesNotMove) {
    // At 200 high the list is shorter than the 300 view, so there is no travel to divide by; the
    // position reads 0 and a request to scroll is ignored.
    content.SetSizeDelta({0.0f, 200.0f});
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 0.0f);
    scroll.SetVerticalNormalizedPosition(1.0f);
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 0.0f);
}

TEST_F(ScrollRectTest, ShrunkContentIsPulledBackIntoViewEachFrame) {
    scroll.SetVerticalNormalizedPosition(0.0f);  // scrolled to the bottom of 900
    content.SetSizeDelta({0.0f, 500.0f});        // now past the end of a shorter list
    // The offset is still 600, but a list of 500 can travel only 200; the step pulls it back to
    // that.
    world.Step(0.1);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.0f, 1e-5);
    EXPECT_NEAR(content.AnchoredPosition().y, 200.0f, 1e-3);
}

TEST_F(ScrollRectTest, LinkedScrollbarScrollsAndFollows) {
    Scrollbar& bar =
        RectTransform::CreateObject(world, "Scrollbar", &scrollObject).AddComponent<Scrollbar>();
    bar.direction = ScrollbarDirection::BottomToTop;
    scroll.SetVerticalScrollbar(&bar);
    // Linking copies the current position and the visible share into the bar, without waiting for
    // a frame.
    EXPECT_FLOAT_EQ(bar.Value(), 1.0f);
    EXPECT_NEAR(bar.Size(), 300.0f / 900.0f, 1e-5);

    std::vector<glm::vec2> reported;
    // Added after the link, so only the changes below are recorded.
    scroll.onValueChanged.AddListener([&](glm::vec2 position) { reported.push_back(position); });
    bar.SetValue(0.25f);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.25f, 1e-5);
    // The bar moves the view and the view updates the bar; a single report shows that this does
    // not echo.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0].y, 0.25f, 1e-5);

    scroll.SetVerticalNormalizedPosition(0.75f);
    EXPECT_NEAR(bar.Value(), 0.75f, 1e-5);
    bar.SetValue(3.0f);  // a thumbstick pushing past the end
    EXPECT_FLOAT_EQ(bar.Value(), 1.0f);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1.0f, 1e-5);
}

}  // namespace
}  // namespace engine::ui
