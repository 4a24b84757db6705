#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

// The details page's audio pane. The player itself comes with the media viewers; until then the
// pane keeps what the details page asked of it.
class UI_AudioPlayer : public engine::Component {
public:
    // Where a pop-out audio window is opened; none logs that pop-outs are not available yet.
    static inline std::function<void(UI_AudioPlayer& pane)> openPopout;

    // The clip's name and file id given to PopulateAudio, and how many times it was called.
    std::string clipName;
    std::string requestedAudioId;
    int populateCount = 0;
    int popoutCount = 0;

    // Starts loading file `audioId`; `audioName` becomes the clip's name.
    void PopulateAudio(const std::string& audioId, const std::string& audioName);
    // Opens a pop-out window that continues `audioPlayerOld`'s clip.
    void CreatePopoutAudio(UI_AudioPlayer& audioPlayerOld);
};
