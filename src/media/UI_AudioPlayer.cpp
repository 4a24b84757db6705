#include "src/media/UI_AudioPlayer.h"

#include "engine/core/Log.h"

void UI_AudioPlayer::PopulateAudio(const std::string& audioId, const std::string& audioName) {
    requestedAudioId = audioId;
    clipName = audioName;
    ++populateCount;
}

void UI_AudioPlayer::CreatePopoutAudio(UI_AudioPlayer& audioPlayerOld) {
    ++popoutCount;
    if (openPopout) {
        openPopout(audioPlayerOld);
    } else {
        engine::log::Info("Pop-out audio windows are not available yet");
    }
}
