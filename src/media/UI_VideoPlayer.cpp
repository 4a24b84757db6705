#include "src/media/UI_VideoPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void UI_VideoPlayer::SetActive(bool value) {
    Owner().SetActive(value);
}

void UI_VideoPlayer::PopulateVideo(const std::string& videoId, const std::string& videoName) {
    requestedVideoId = videoId;
    videoTitle = videoName;
    ++populateCount;
}

void UI_VideoPlayer::CreatePopoutVideo(UI_VideoPlayer& vpOld) {
    ++popoutCount;
    if (openPopout) {
        openPopout(vpOld);
    } else {
        engine::log::Info("Pop-out video windows are not available yet");
    }
}
