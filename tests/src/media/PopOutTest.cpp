// The hand-over from a details page's panes to their pop-out windows, on the manual clock. The
// windows come from the media library's own templates; the space they open in is a recorder of
// what it was asked to register.

#include "src/hub/listings/RichText.h"
#include "src/hub/panels/UIManager.h"
#include "src/media/MediaPrefabs.h"
#include "src/media/PopOutWindow.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioSource.h"
#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/xr/Camera.h"
#include "engine/xr/InteractionEventArgs.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using engine::SceneObject;

// One call to the recorder, with its arguments kept for the test to read. The window is held as a
// handle, so a test can check that it still exists before using it.
struct Registered {
    engine::Handle<SceneObject> window;
    PopOutWindow::Kind kind;
    std::string name;
};

class PopOutTest : public ::testing::Test {
protected:
    // The panes sit on a page under the hub, because the tests judge a hand-over partly by the hub
    // going inactive. The closing step gives the new components a first frame before a test
    // touches them.
    void SetUp() override {
        SceneObject& origin = world.CreateObject("XR Origin");
        origin.AddComponent<engine::xr::XROrigin>();
        SceneObject& head = world.CreateObject("Main Camera", &origin);
        head.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
        head.AddComponent<engine::xr::Camera>();
        hub = &world.CreateObject(PopOutWindow::HUB_PANEL);
        SceneObject& page = engine::ui::RectTransform::CreateObject(world, "Page", hub);
        UIManager::instance().activeUI[PopOutWindow::HUB_PANEL] = hub;
        Offer();

        audio = &BuildAudioPane(world, &page, {760.0f, 200.0f}, {0.0f, 0.0f});
        audio->Owner().SetActive(true);
        // 80000 silent samples at 8000 a second on one channel make a clip of 10 s, long enough
        // that it cannot run out during the 3 s that the audio test plays.
        clip =
            std::make_shared<engine::av::AudioClip>(std::vector<float>(10 * 8000, 0.0f), 8000, 1);
        // The tags in the name make the escaped title differ from the raw name, so a title that
        // skipped the escaping would be noticed.
        clip->name = "Pump <b>Drill</b> 03";
        video = &BuildVideoPane(world, &page, {760.0f, 430.0f}, {0.0f, 0.0f});
        display = &engine::ui::RectTransform::CreateObject(world, "Display", &page)
                       .AddComponent<engine::ui::RawImage>();
        display->texture = std::make_shared<engine::av::Texture>(4, 4);
        viewer = &engine::ui::RectTransform::CreateObject(world, "ImageViewer", &page)
                      .AddComponent<UI_ImageViewer>();
        world.Step(0.02);
    }
    // The callback is static and its lambda holds this fixture's address, so it has to be cleared
    // before the fixture goes.
    void TearDown() override { PopOutWindow::registerWindow = nullptr; }

    // What the shared scene does: the templates under their names, and a place for each window.
    void Offer() {
        // Templates are registered under the "Prefabs/" prefix, while the bare constant is the
        // name the finished window carries and the one that Windows() searches for.
        engine::Prefabs::Register(std::string("Prefabs/") + PopOutWindow::IMAGE_TEMPLATE,
                                  BuildPopOutImageWindow);
        engine::Prefabs::Register(std::string("Prefabs/") + PopOutWindow::VIDEO_TEMPLATE,
                                  BuildPopOutVideoWindow);
        engine::Prefabs::Register(std::string("Prefabs/") + PopOutWindow::AUDIO_TEMPLATE,
                                  BuildPopOutAudioWindow);
        // Returning true tells the caller that the window got its place. The failure test swaps in
        // a callback that returns false.
        PopOutWindow::registerWindow = [this](SceneObject& window, PopOutWindow::Kind kind,
                                              const std::string& name) {
            registered.push_back({&window, kind, name});
            return true;
        };
    }

    // The pane as its load leaves it: the clip in the source, the slider over its length.
    void LoadAudio() {
        audio->audioPlayer->SetClip(clip);
        audio->audioTrack->SetMaxValue(static_cast<float>(clip->Length()));
    }
    void Seconds(double seconds) {
        // Summing 0.02 picks up rounding error. The slack of 1e-9 keeps a sum that lands just
        // under the target from causing one step too many, so 1.0 s stays at 50 steps.
        for (double passed = 0.0; passed < seconds - 1e-9; passed += 0.02) world.Step(0.02);
    }
    std::vector<SceneObject*> Windows(const char* name) {
        std::vector<SceneObject*> found;
        // Searches the world's root objects and not their children, so a window has to stand on
        // its own, outside the hub, to be found.
        for (SceneObject* root : world.Roots())
            if (root->name == name) found.push_back(root);
        return found;
    }
    static std::string Title(SceneObject& window) {
        // Returns the raw text with any escaping still in it, which is what the comparisons with
        // RichText::Escape need.
        return window.Child(0).FindChild("Title")->GetComponent<engine::ui::Text>()->text;
    }

    // The order of these members matters: the world is built on the clock, so the clock has to
    // come first and is destroyed after it.
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::World world{clock};
    SceneObject* hub = nullptr;
    UI_AudioPlayer* audio = nullptr;
    UI_VideoPlayer* video = nullptr;
    engine::ui::RawImage* display = nullptr;
    UI_ImageViewer* viewer = nullptr;
    std::shared_ptr<engine::av::AudioClip> clip;
    std::vector<Registered> registered;
};

TEST_F(PopOutTest, TheAudioWindowPlaysOnFromThePanesPlaceAndThePaneStopsAtZero) {
    LoadAudio();
    // Muted before the hand-over, so that the window's mute state below must have come from the
    // pane and not from a default.
    audio->ToggleMute(true);
    audio->PlayAudio();
    Seconds(2.0);
    audio->CreatePopoutAudio(*audio);

    ASSERT_EQ(registered.size(), 1u);
    ASSERT_TRUE(registered[0].window);
    SceneObject& window = *registered[0].window;
    EXPECT_EQ(window.name, PopOutWindow::AUDIO_TEMPLATE);
    EXPECT_EQ(registered[0].kind, PopOutWindow::Kind::AUDIO);
    EXPECT_EQ(registered[0].name, clip->name);
    EXPECT_EQ(Title(window), RichText::Escape(clip->name));
    // Guards the line above: if Escape returned its input unchanged, that comparison would pass
    // with the raw name as well.
    EXPECT_NE(Title(window), clip->name);

    UI_AudioPlayer& popped = *window.GetComponent<UI_AudioPlayer>();
    EXPECT_EQ(popped.audioPlayer->Clip().get(), clip.get());  // shared, not copied
    // The tolerance is one frame of 0.02 s and a little more, since the hand-over may fall a frame
    // to either side.
    EXPECT_NEAR(popped.audioPlayer->Time(), 2.0, 0.021);
    EXPECT_TRUE(popped.audioPlayer->IsPlaying());
    EXPECT_TRUE(popped.audioPlayer->Mute());
    // Not cut to the template's range of 0..1.
    EXPECT_FLOAT_EQ(popped.audioTrack->MaxValue(), static_cast<float>(clip->Length()));
    // A value of 2.0 needs the wider range in place first. Set while the maximum was still 1, it
    // would have been cut to 1.
    EXPECT_NEAR(popped.audioTrack->Value(), 2.0, 0.021);
    EXPECT_TRUE(popped.pauseButton->interactable);

    EXPECT_FALSE(audio->audioPlayer->IsPlaying());
    // An exact zero is right here: the pane is rewound, not merely paused at 2.0.
    EXPECT_EQ(audio->audioPlayer->Time(), 0.0);
    EXPECT_EQ(audio->audioTrack->Value(), 0.0f);
    EXPECT_FALSE(hub->ActiveSelf());

    Seconds(1.0);
    // 2 s at the hand-over plus 1 s since then, with two frames of tolerance. The pane staying at
    // zero shows that the two sources share a clip but not a position.
    EXPECT_NEAR(popped.audioPlayer->Time(), 3.0, 0.041);
    EXPECT_EQ(audio->audioPlayer->Time(), 0.0);

    // The pane was paused and rewound, so a second window starts there.
    audio->CreatePopoutAudio(*audio);
    ASSERT_EQ(registered.size(), 2u);
    UI_AudioPlayer& second = *registered[1].window->GetComponent<UI_AudioPlayer>();
    EXPECT_EQ(second.audioPlayer->Time(), 0.0);
    EXPECT_FALSE(second.audioPlayer->IsPlaying());
    // A second request builds another window instead of reusing the first.
    EXPECT_NE(registered[0].window.Get(), registered[1].window.Get());
}

TEST_F(PopOutTest, AHandOverThatCannotCompleteOpensNoWindowAndLeavesThePaneAsItWas) {
    // The arrange step runs after the common reset and can therefore undo parts of it. The last
    // field says whether the pane is playing before the request and must still be playing after
    // it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> request;
        const char* window;
        bool panePlays;
    };
    const std::vector<Case> cases = {
        {"audio before its clip", [] {}, [this] { audio->CreatePopoutAudio(*audio); },
         PopOutWindow::AUDIO_TEMPLATE, false},
        {"audio with no space to open in",
         [this] {
             LoadAudio();
             PopOutWindow::registerWindow = nullptr;
         },
         [this] { audio->CreatePopoutAudio(*audio); }, PopOutWindow::AUDIO_TEMPLATE, true},
        {"audio whose window gets no place",
         [this] {
             LoadAudio();
             PopOutWindow::registerWindow = [](SceneObject&, PopOutWindow::Kind,
                                               const std::string&) { return false; };
         },
         [this] { audio->CreatePopoutAudio(*audio); }, PopOutWindow::AUDIO_TEMPLATE, true},
        {"video before its address", [] {}, [this] { video->CreatePopoutVideo(*video); },
         PopOutWindow::VIDEO_TEMPLATE, false},
    };
    // The cases share one fixture, so each begins by restoring what an earlier one may have
    // changed: the hub, the record, the callback and the clip.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        hub->SetActive(true);
        registered.clear();
        Offer();
        // The last case expects a silent pane right after a case that leaves it playing, so taking
        // the clip away has to end playback too.
        audio->audioPlayer->SetClip(nullptr);
        item.arrange();
        if (item.panePlays) audio->PlayAudio();
        std::size_t before = Windows(item.window).size();
        item.request();
        world.Step(0.02);
        // Compared with the count from before the request, and after a full frame, so that a
        // window built and then given up again does not count as opened.
        EXPECT_EQ(Windows(item.window).size(), before);
        // Two of the cases replace the recorder, so nothing could be recorded there. For those the
        // window count above is the check that matters.
        EXPECT_TRUE(registered.empty());
        EXPECT_TRUE(hub->ActiveSelf());
        EXPECT_EQ(audio->audioPlayer->IsPlaying(), item.panePlays);
    }
}

TEST_F(PopOutTest, TheImageWindowSharesThePagesTextureAndKeepsItWhenThePageMovesOn) {
    std::shared_ptr<engine::av::Texture> shown = display->texture;
    viewer->CreatePopoutImage("Valve <i>Safety</i> 01", display);
    ASSERT_EQ(registered.size(), 1u);
    SceneObject& window = *registered[0].window;
    EXPECT_EQ(registered[0].kind, PopOutWindow::Kind::IMAGE);
    EXPECT_EQ(registered[0].name, "Valve <i>Safety</i> 01");
    EXPECT_EQ(Title(window), RichText::Escape("Valve <i>Safety</i> 01"));
    UI_ImageViewer& popped = *window.GetComponent<UI_ImageViewer>();
    EXPECT_EQ(popped.displayImage->texture.get(), shown.get());
    // Drops the page's reference. The local pointer keeps the texture alive, so the address
    // compared next stays valid whatever the window does.
    display->texture.reset();
    EXPECT_EQ(popped.displayImage->texture.get(), shown.get());
    EXPECT_FALSE(hub->ActiveSelf());
}

// The window of the template resizes by the corner rule: start values from the handle on its
// first frame, the grab of the handle switching the resize on and off.
TEST_F(PopOutTest, AnImageWindowResizesByItsCornerHandleWhileTheHandleIsGrabbed) {
    viewer->CreatePopoutImage("Crane Inspection 04", display);
    ASSERT_EQ(registered.size(), 1u);
    UI_ImageViewer& popped = *registered[0].window->GetComponent<UI_ImageViewer>();
    world.Step(0.02);
    EXPECT_FLOAT_EQ(popped.scaleHandleXStart, 1300.0f);
    EXPECT_FLOAT_EQ(popped.scaleHandleYStart, 745.0f);

    auto& grab = *popped.scaleGrabable->GetComponent<engine::xr::XRGrabInteractable>();
    // The grab events are invoked directly, standing in for a hand in the headset.
    grab.selectEntered.Invoke(engine::xr::InteractionEventArgs{});
    EXPECT_TRUE(popped.currentlyScaling);
    // The grab object leads the handle now; the hand holds it where the handle is dragged to,
    // frame after frame.
    for (int frame = 0; frame < 3; ++frame) {
        popped.scaleGrabable->transform.localPosition.x = 2585.0f;
        world.Step(0.02);
    }
    EXPECT_FLOAT_EQ(popped.scaleHandle->AnchoredPosition().x, 2585.0f);
    // Only x is dragged, yet both sides come out at twice their start values: 2600 is 2 * 1300 and
    // 1490 is 2 * 745. The window keeps its proportions.
    EXPECT_EQ(popped.imageViewerRectTransform->SizeDelta(), glm::vec2(2600.0f, 1490.0f));
    EXPECT_FLOAT_EQ(popped.scalerRectTransform->SizeDelta().y, 1490.0f);

    grab.selectExited.Invoke(engine::xr::InteractionEventArgs{});
    EXPECT_FALSE(popped.currentlyScaling);
    // On release the grab object goes back under the handle, so it follows the handle again until
    // the next grab.
    EXPECT_EQ(popped.scaleGrabable->Parent(), &popped.scaleHandle->Owner());
}

}  // namespace
