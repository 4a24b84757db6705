// The media panes' own rules on the manual clock: the time labels, the resize rule of the pop-out
// windows, the audio pane's action queue and the video pane's scrub and buffering wait.

#include "src/media/MediaTime.h"
#include "src/media/PositionConstraint.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"

#include "engine/av/AudioSource.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::SceneObject;
using engine::ui::RectTransform;

TEST(MediaTimeTest, LabelsFollowTheValueAndTheMediaLength) {
    struct Case {
        double seconds;
        double length;
        const char* label;
    };
    const Case cases[] = {
        {3.25, 9.5, "03.250"},
        {9.5, 9.5, "09.500"},
        {0.0, 9.0, "00.000"},
        {61.0, 75.0, "01:01"},
        {75.0, 75.0, "01:15"},
        {3725.0, 7200.0, "01:02:05"},
        {7200.0, 7200.0, "02:00:00"},
        {30.0, 7200.0, "00:30"},   // the hour form is for the value, not the length
        {59.9996, 75.0, "01:00"},  // rounded to the millisecond first
        {59.9994, 75.0, "00:59"},
        {3599.9996, 7200.0, "01:00:00"},  // an hour once rounded, not "00:00"
        {-1.0, 75.0, "00:00"},
        {std::nan(""), 75.0, "00:00"},
        {std::numeric_limits<double>::infinity(), 75.0, "00:00"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.seconds);
        EXPECT_EQ(MediaTime::Format(item.seconds, item.length), item.label);
    }
}

// A pop-out image window as its template builds it: the window canvas, the scaler canvas with the
// handle (its own image and a position constraint), the dummy and the grab object under it.
class ResizableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& window = RectTransform::CreateObject(world, "Window");
        window.GetComponent<RectTransform>()->SetSizeDelta({1300.0f, 745.0f});
        SceneObject& scaler = RectTransform::CreateObject(world, "Scaler");
        scaler.GetComponent<RectTransform>()->SetSizeDelta({200.0f, 745.0f});
        SceneObject& handle = RectTransform::CreateObject(world, "Handle", &scaler);
        handle.AddComponent<engine::ui::Image>();
        auto& constraint = handle.AddComponent<PositionConstraint>();
        handleRect = handle.GetComponent<RectTransform>();
        handleRect->SetAnchoredPosition({1285.0f, 700.0f});
        dummy =
            &RectTransform::CreateObject(world, "Dummy", &scaler).AddComponent<engine::ui::Image>();
        grab = &RectTransform::CreateObject(world, "Grab", &handle);
        constraint.source = grab;

        SceneObject& host = world.CreateObject("Viewer");
        viewer = &host.AddComponent<UI_ImageViewer>();
        viewer->isPopoutWindow = true;
        viewer->imageViewerCanvas = &window;
        viewer->scalerCanvas = &scaler;
        viewer->scaleHandle = handleRect;
        viewer->scaleHandleDummy = dummy;
        viewer->scaleGrabable = grab;
        world.Step(0.02);
    }

    glm::vec2 WindowSize() { return viewer->imageViewerRectTransform->SizeDelta(); }
    bool OwnImageShown() {
        return handleRect->Owner().GetComponent<engine::ui::Image>()->Enabled();
    }
    void DragTo(float x) {
        handleRect->SetAnchoredPosition({x, handleRect->AnchoredPosition().y});
        world.Step(0.02);
    }

    engine::ManualClock clock;
    engine::World world{clock};
    UI_ImageViewer* viewer = nullptr;
    RectTransform* handleRect = nullptr;
    engine::ui::Image* dummy = nullptr;
    SceneObject* grab = nullptr;
};

TEST_F(ResizableWindowTest, TheHeightFollowsTheWidthInTheStartProportion) {
    // The first frame took the start size from the handle: 1285 + 15 and 700 + 45.
    EXPECT_FLOAT_EQ(viewer->scaleHandleXStart, 1300.0f);
    EXPECT_FLOAT_EQ(viewer->scaleHandleYStart, 745.0f);
    viewer->ToggleScaling();
    struct Case {
        float x;
        glm::vec2 size;
        bool ownImage;
    };
    const Case cases[] = {
        {2585.0f, {2600.0f, 1490.0f}, true},
        {1280.0f, {1295.0f, 742.1346f}, true},   // at the limit it still resizes
        {1279.0f, {1295.0f, 742.1346f}, false},  // left of it: the dummy, the size stays
        {650.0f, {1295.0f, 742.1346f}, false},
        {1935.0f, {1950.0f, 1117.5f}, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.x);
        DragTo(item.x);
        EXPECT_NEAR(WindowSize().x, item.size.x, 0.01f);
        EXPECT_NEAR(WindowSize().y, item.size.y, 0.01f);
        // The scaler keeps its width and takes the height.
        EXPECT_FLOAT_EQ(viewer->scalerRectTransform->SizeDelta().x, 200.0f);
        EXPECT_NEAR(viewer->scalerRectTransform->SizeDelta().y, item.size.y, 0.01f);
        EXPECT_EQ(OwnImageShown(), item.ownImage);
        EXPECT_EQ(dummy->Enabled(), !item.ownImage);
    }
    viewer->ToggleScaling();
    DragTo(3000.0f);
    EXPECT_NEAR(WindowSize().x, 1950.0f, 0.01f);  // no drag under way, no resize
}

TEST_F(ResizableWindowTest, ReleasedLeftOfTheLimitTheHandleJumpsBackAndTheSizeStays) {
    viewer->ToggleScaling();
    DragTo(2000.0f);
    DragTo(900.0f);
    viewer->ToggleScaling();
    // The grab object was carried off by the hand; the release puts it back.
    grab->SetParent(nullptr);
    viewer->ResetScaleGrabber();
    EXPECT_EQ(handleRect->AnchoredPosition(), glm::vec2(1280.0f, 700.0f));
    EXPECT_EQ(grab->Parent(), &handleRect->Owner());
    EXPECT_EQ(grab->transform.localPosition, glm::vec3(-40.0f, 40.0f, 0.0f));
    EXPECT_TRUE(OwnImageShown());
    EXPECT_FALSE(dummy->Enabled());
    EXPECT_TRUE(handleRect->Owner().GetComponent<PositionConstraint>()->constraintActive);
    EXPECT_NEAR(WindowSize().x, 2015.0f, 0.01f);
}

TEST_F(ResizableWindowTest, AWindowWithoutAStartWidthIsNotResized) {
    for (float start : {0.0f, -10.0f, std::nanf("")}) {
        SCOPED_TRACE(start);
        viewer->scaleHandleXStart = start;
        viewer->imageViewerRectTransform->SetSizeDelta({1300.0f, 745.0f});
        handleRect->SetAnchoredPosition({2585.0f, 700.0f});
        viewer->ScaleImage();
        EXPECT_EQ(WindowSize(), glm::vec2(1300.0f, 745.0f));
        EXPECT_TRUE(std::isfinite(viewer->scalerRectTransform->SizeDelta().y));
    }
}

TEST_F(ResizableWindowTest, OnTheDetailsPageTheFirstFrameTakesNothing) {
    SceneObject& host = world.CreateObject("PageViewer");
    auto& page = host.AddComponent<UI_ImageViewer>();
    page.scaleHandle = handleRect;
    world.Step(0.02);
    EXPECT_EQ(page.scaleHandleXStart, 0.0f);
    EXPECT_FALSE(page.imageViewerRectTransform);
}

class MediaPaneTest : public ::testing::Test {
protected:
    void Frames(double seconds) {
        for (double run = 0.0; run < seconds - 1e-9; run += 0.02) {
            clock.Advance(0.02);
            world.Step(0.02);
        }
    }

    engine::LogCapture log;
    engine::ManualClock clock;
    engine::World world{clock};
};

TEST_F(MediaPaneTest, OnlyAnIdTheFileCacheAcceptsNamesACacheFile) {
    auto& pane = world.CreateObject("Pane").AddComponent<UI_AudioPlayer>();
    struct Case {
        std::string id;
        bool names;
    };
    const Case cases[] = {
        {"F-1003", true}, {"a_B-9", true},  {std::string(128, 'a'), true},
        {"", false},      {"../x", false},  {"a/b", false},
        {"F 1", false},   {"F.mp3", false}, {std::string(129, 'a'), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        std::optional<std::string> path = pane.GetFilePath(item.id);
        EXPECT_EQ(path.has_value(), item.names);
        if (path) EXPECT_EQ(*path, pane.filePath + item.id);
    }
}

// A video pane whose player never gets ready: every seek waits out its limit.
class ScrubTest : public MediaPaneTest {
protected:
    void SetUp() override {
        SceneObject& host = world.CreateObject("Pane");
        pane = &host.AddComponent<UI_VideoPlayer>();
        pane->videoPlayer = &world.CreateObject("Player").AddComponent<engine::av::VideoPlayer>();
        pane->videoTrack =
            &RectTransform::CreateObject(world, "Track").AddComponent<engine::ui::Slider>();
        pane->loadingScreen = &world.CreateObject("Loading");
        pane->videoTrack->SetMaxValue(9.0f);
        world.Step(0.02);
    }
    int TimeOuts() {
        int count = 0;
        for (const auto& entry : log.Entries())
            count += entry.message == "Timed out waiting for video buffering.";
        return count;
    }

    UI_VideoPlayer* pane = nullptr;
};

TEST_F(ScrubTest, ASecondScrubDuringTheWaitEndsItAndRestoresTheFirstScrubsPlayState) {
    pane->PlayVideo();
    pane->BeginScrub();
    pane->videoTrack->SetValue(4.0f);
    pane->EndScrub();
    EXPECT_TRUE(pane->loadingScreen->ActiveSelf());
    Frames(1.0);
    // The user grabs the slider again while the first seek still buffers.
    pane->BeginScrub();
    pane->EndScrub();
    Frames(1.5);
    EXPECT_EQ(TimeOuts(), 0);  // the first wait ended with the second scrub
    EXPECT_TRUE(pane->scrubbing);
    Frames(1.0);
    EXPECT_EQ(TimeOuts(), 1);
    EXPECT_FALSE(pane->scrubbing);
    EXPECT_FALSE(pane->loadingScreen->ActiveSelf());
    // It was playing when the first scrub began.
    EXPECT_TRUE(pane->videoPlayer->IsPlaying());
}

TEST_F(ScrubTest, AScrubThatBeganPausedEndsPaused) {
    pane->BeginScrub();
    pane->EndScrub();
    Frames(2.5);
    EXPECT_EQ(TimeOuts(), 1);
    EXPECT_FALSE(pane->videoPlayer->IsPlaying());
    EXPECT_FALSE(pane->playing);
}

TEST_F(ScrubTest, TheSliderFollowsAgainOnlyAfterPlayHasRunForAWhile) {
    // Play, pause after 1 s, play again: the slider waits 0.4 s before it follows again.
    pane->PlayVideo();
    Frames(1.0);
    pane->PauseVideo();
    EXPECT_FALSE(pane->updateSlider);
    pane->PlayVideo();
    Frames(0.3);
    EXPECT_FALSE(pane->updateSlider);
    Frames(0.2);
    EXPECT_TRUE(pane->updateSlider);
}

}  // namespace
