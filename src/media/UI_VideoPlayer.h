#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <optional>
#include <string>

struct ResizableWindow;

// The video pane of the details page and of every pop-out video window. It asks the hub for the
// video file's download address and streams the video from there (nothing is stored); it shows
// the first frame paused, then offers play, pause, mute and a seek slider with time labels. A seek
// waits until the stream has caught up, at most 2 s.
class UI_VideoPlayer : public engine::Component {
public:
    static constexpr double SCRUB_THRESHOLD = 0.01;
    static constexpr float BUFFERING_TIMEOUT = 2.0f;
    // The slider follows the position again this long after play.
    static constexpr double SLIDER_RESUME_SECONDS = 0.4;
    // The start height of the window is the handle's y on the first frame plus this.
    static constexpr float HEIGHT_OFFSET = -115.0f;

    engine::Handle<engine::av::VideoPlayer> videoPlayer;
    engine::Handle<engine::ui::RawImage> videoImage;
    engine::Handle<engine::ui::Slider> videoTrack;
    engine::Handle<engine::SceneObject> loadingScreen;
    engine::Handle<engine::ui::Text> videoTime;
    engine::Handle<engine::ui::Text> videoSeekTime;
    engine::Handle<engine::ui::Button> playButton;
    engine::Handle<engine::ui::Button> pauseButton;
    engine::Handle<engine::ui::Button> muteButton;
    engine::Handle<engine::ui::Button> unmuteButton;
    bool isPopoutWindow = false;
    engine::Handle<engine::SceneObject> videoPlayerCanvas;
    engine::Handle<engine::SceneObject> scalerCanvas;
    engine::Handle<engine::ui::RectTransform> videoPlayerRectTransform;
    engine::Handle<engine::ui::RectTransform> scalerRectTransform;
    engine::Handle<engine::ui::RectTransform> scaleHandle;
    float scaleHandleXStart = 0.0f;
    float scaleHandleYStart = 0.0f;
    engine::Handle<engine::ui::Image> scaleHandleDummy;
    engine::Handle<engine::SceneObject> scaleGrabable;
    bool currentlyScaling = false;
    bool playing = false;
    bool scrubbing = false;
    bool updateSlider = true;
    std::string videoTitle;
    bool playWhenReady = false;
    int popoutCount = 0;

    // Shows or hides the pane and the player's object.
    void SetActive(bool value);
    // Starts streaming file `videoId`; `videoName` becomes the title. The previous request is
    // stopped and the previous video stops playing: only the newest address is applied.
    void PopulateVideo(const std::string& videoId, const std::string& videoName);
    // Plays from `path` (https), playing at once when `autoplay`.
    void SetVideo(const std::string& path, bool autoplay);
    // Opens a new pop-out window that streams `vpOld`'s address from its slider's position,
    // playing once prepared when `vpOld` was playing at the call; `vpOld` then stops at 0. The
    // window is named after this pane's title. Returns at once; a pane without an address opens
    // nothing.
    void CreatePopoutVideo(UI_VideoPlayer& vpOld);

    void PlayVideo();
    void PauseVideo();
    void ToggleMute(bool mute);
    void BeginScrub();
    void ScrubVideo();
    void EndScrub();
    void ToggleScaling();
    void ResetScaleGrabber();
    void ScaleVideo();

    void VideoPrepared(engine::av::VideoPlayer& source);
    void VideoDone(engine::av::VideoPlayer& source);

    std::string SetTime(double seconds) const;
    static void ClearOutRenderTexture(engine::av::Texture* renderTexture);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::Routine<> GetVideo(std::string videoId);
    engine::Routine<> WaitForBuffering(float newTime, float timeout);
    engine::Routine<> PauseSeekBar();
    void EnableVideoControls(bool state);
    void ShowBubble(bool shown);
    ResizableWindow Window() const;
    static engine::Task<> PopOutVideo(engine::Handle<UI_VideoPlayer> vpOld,
                                      engine::Handle<UI_VideoPlayer> titled, bool playing);
    // Takes over `old`'s address, position, mute and slider.
    void TakeOver(UI_VideoPlayer& old, bool autoplay);

    engine::LatestWins fetching;
    engine::LatestWins buffering;
    engine::Subscription preparedListener;
    engine::Subscription doneListener;
    // Where the stream starts once prepared; a player seeks only after its preparation.
    std::optional<double> startTime;
};
