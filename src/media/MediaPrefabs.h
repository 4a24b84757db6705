#pragma once

#include "engine/core/Forward.h"
#include "engine/ui/Forward.h"

#include <glm/vec2.hpp>

class UI_AudioPlayer;
class UI_ImageCarousel;
class UI_VideoPlayer;

// The media viewers' templates: "Prefabs/UI_ImagePreview" (one carousel preview: a toggle with
// an ImageToggle and its picture "RawImage"). Safe to call more than once.
void RegisterMediaPrefabs();

// Builds an image carousel named "ImageCarousel" under `parent` that shows its selected preview
// in `displayImage`:
//   ImageCarousel                     UI_ImageCarousel
//     Scroll/Viewport/Previews        ToggleGroup; Preview_1 ... Preview_N, then the template
//     Scrollbar
UI_ImageCarousel& BuildImageCarousel(engine::World& world, engine::SceneObject* parent,
                                     engine::ui::RawImage* displayImage);

// Builds the video pane "VideoPlayer" under `parent` (inactive until the page shows it):
//   VideoPlayer                       UI_VideoPlayer
//     Player                          engine VideoPlayer writing into the picture's texture
//     Picture                         RawImage (the render texture)
//     LoadingScreen                   shown while fetching and while a seek buffers
//     Controls/PlayButton, PauseButton, MuteButton, UnmuteButton
//     Controls/VideoTrack             Slider with an EventTrigger (drag: scrub)
//     Controls/VideoTime              "position / length"
//     Controls/SeekBubble/SeekTime    shown while scrubbing
UI_VideoPlayer& BuildVideoPane(engine::World& world, engine::SceneObject* parent, glm::vec2 size,
                               glm::vec2 position);
// Builds the audio pane "AudioPlayer" under `parent` (inactive until the page shows it), with an
// AudioSource and the same controls: PlayButton, PauseButton, MuteButton, UnmuteButton,
// AudioTrack, AudioTime, SeekBubble/SeekTime.
UI_AudioPlayer& BuildAudioPane(engine::World& world, engine::SceneObject* parent, glm::vec2 size,
                               glm::vec2 position);

// The pop-out windows, inactive, each with its component on the root and a world-space canvas
// with a "Title" as its first child. The scene that offers pop-outs registers them as the panel
// templates of PopOutWindow's names.
//   UI_ORVEL_PopOutImageViewer        UI_ImageViewer (a pop-out window)
//     Canvas_ImageViewer/Title, DisplayImage
//     Canvas_Scaler/ScaleHandle/ScaleGrabable, Canvas_Scaler/ScaleHandleDummy
//   UI_ORVEL_PopOutVideoPlayer        UI_VideoPlayer (a pop-out window)
//     Canvas_VideoPlayer/Title, Body (the pane's parts as in BuildVideoPane)
//     Canvas_Scaler/...                as above
//   UI_ORVEL_PopOutAudioPlayer        AudioSource, UI_AudioPlayer (a pop-out window)
//     Canvas_AudioPlayer/Title, Controls (as in BuildAudioPane)
// A grab of ScaleGrabable resizes the window while it lasts.
engine::SceneObject& BuildPopOutImageWindow(engine::World& world, engine::SceneObject* parent);
engine::SceneObject& BuildPopOutVideoWindow(engine::World& world, engine::SceneObject* parent);
engine::SceneObject& BuildPopOutAudioWindow(engine::World& world, engine::SceneObject* parent);
