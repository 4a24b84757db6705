#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <functional>
#include <string>

// The details page's video pane. The player itself comes with the media viewers; until then the
// pane keeps what the details page asked of it.
class UI_VideoPlayer : public engine::Component {
public:
    // Where a pop-out video window is opened; none logs that pop-outs are not available yet.
    static inline std::function<void(UI_VideoPlayer& pane)> openPopout;

    // The asset name given to PopulateVideo (the pop-out window's name).
    std::string videoTitle;
    // The file id given to PopulateVideo, and how many times it was called.
    std::string requestedVideoId;
    int populateCount = 0;
    int popoutCount = 0;

    // Shows or hides the pane.
    void SetActive(bool value);
    // Starts streaming file `videoId`; `videoName` becomes the title.
    void PopulateVideo(const std::string& videoId, const std::string& videoName);
    // Opens a pop-out window that continues `vpOld`'s video.
    void CreatePopoutVideo(UI_VideoPlayer& vpOld);
};
