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

#include <optional>
#include <string>

// The audio pane of the details page and of every pop-out audio window. For the details page it
// turns a file id into a clip: it asks the hub for the file's download address, reads the clip
// into memory from the file cache when the model space left the file there, else from that
// address, and then offers play, pause, mute and a seek slider with time labels. The cache is
// only read and trimmed here, never written.
class UI_AudioPlayer : public engine::Component {
public:
    // A slider move smaller than this neither seeks nor updates the bubble.
    static constexpr double SCRUB_THRESHOLD = 0.01;

    engine::Handle<engine::av::AudioSource> audioPlayer;
    engine::Handle<engine::ui::Slider> audioTrack;
    engine::Handle<engine::ui::Text> audioTime;
    // The seek bubble's text; the bubble is its parent object.
    engine::Handle<engine::ui::Text> audioSeekTime;
    engine::Handle<engine::ui::Button> playButton;
    engine::Handle<engine::ui::Button> pauseButton;
    engine::Handle<engine::ui::Button> muteButton;
    engine::Handle<engine::ui::Button> unmuteButton;
    bool isPopoutWindow = false;
    engine::Handle<engine::SceneObject> audioPlayerCanvas;
    // The cache folder followed by "/"; set at each cache lookup.
    std::string filePath;
    // Whether the clip was playing when the current scrub began.
    bool playing = false;
    bool scrubbing = false;
    bool updateSlider = true;
    int popoutCount = 0;

    // Starts loading file `audioId`; `audioName` becomes the clip's name. A load still under way
    // is stopped: only the newest request's clip is applied.
    void PopulateAudio(const std::string& audioId, const std::string& audioName);
    // Opens a new pop-out window that continues `audioPlayerOld`'s clip from where it stands
    // when the window arrives, playing when it played; the old pane then stops at 0. Returns at
    // once. A pane without a clip opens nothing.
    void CreatePopoutAudio(UI_AudioPlayer& audioPlayerOld);

    void PlayAudio();
    void PauseAudio();
    void ToggleMute(bool mute);
    void AudioDone(engine::av::AudioSource& source);
    void BeginScrub();
    void ScrubAudio();
    void EndScrub();

    // The label of `seconds` for the clip held now.
    std::string SetTime(double seconds) const;
    static engine::av::AudioType GetAudioType(const std::string& fileType);
    // The cache lookup (it also trims the cache): the cached file of `modelID`, or where it would
    // be; none for an id that cannot name a cache file.
    std::optional<std::string> GetFilePath(const std::string& modelID);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::Routine<> LoadAudioFile(std::string audioId, std::string assetName);
    // The download address, or none (logged).
    engine::Routine<std::optional<std::string>> FetchAudioUrlAsync(std::optional<std::string> url);
    engine::Routine<> LoadAudioAsync(std::string modelId, std::string modelName,
                                     std::string cloudLink);
    // True once the clip is in the source.
    engine::Routine<bool> DownloadFileAsync(std::string url, std::string modelName,
                                            std::string fileType);
    void HandleModelLoadError();
    void EnableControls(bool state);
    void AudioPrepared();
    void ShowBubble(bool shown);
    void ShowLabels(double seconds);

    static engine::Task<> PopOutAudio(engine::Handle<UI_AudioPlayer> audioPlayerOld);
    // Takes over `old`'s clip, position, mute and slider.
    void TakeOver(UI_AudioPlayer& old);

    engine::LatestWins loading;
    engine::Subscription doneListener;
};
