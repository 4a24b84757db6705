#include "src/media/MediaPrefabs.h"

#include "src/media/ImageToggle.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageCarousel.h"
#include "src/media/UI_VideoPlayer.h"

#include "engine/av/AudioSource.h"
#include "engine/av/Texture.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

constexpr const char* PREVIEW_TEMPLATE = "Prefabs/UI_ImagePreview";

SceneObject& Node(engine::World& world, const char* name, SceneObject* parent, glm::vec2 size,
                  glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

SceneObject& BuildPreview(engine::World& world, SceneObject* parent) {
    SceneObject& preview = Node(world, "UI_ImagePreview", parent, {420.0f, 240.0f});
    preview.AddComponent<ui::Image>();
    auto& toggle = preview.AddComponent<ui::Toggle>();
    auto& holder = preview.AddComponent<ImageToggle>();
    holder.toggle = &preview;
    Node(world, "RawImage", &preview, UI_ImageCarousel::IMAGE_PREVIEW_SIZE)
        .AddComponent<ui::RawImage>();
    SceneObject& frame = Node(world, "Selected", &preview, {420.0f, 240.0f});
    toggle.graphic = &frame.AddComponent<ui::Image>();
    return preview;
}

// The picture the video pane's render texture starts at; the first frame gives it its size.
constexpr int RENDER_TEXTURE_WIDTH = 16;
constexpr int RENDER_TEXTURE_HEIGHT = 9;

// A button whose click calls `action` on the pane, bound like a template's persistent listener.
template <typename Pane>
ui::Button& ControlButton(engine::World& world, const char* name, SceneObject* parent,
                          const std::string& label, glm::vec2 position, Pane& pane,
                          void (*action)(Pane&)) {
    ui::Button& button = ui::MakeButton(world, name, parent, label, {110.0f, 50.0f}, position);
    engine::Handle<Pane> target(&pane);
    button.onClick.AddListener(
        [target, action] {
            if (target) action(*target);
        },
        engine::ListenerKind::Persistent);
    return button;
}

// The seek slider: a drag on it scrubs (begin, each change, end).
template <typename Pane>
ui::Slider& SeekSlider(engine::World& world, const char* name, SceneObject* parent,
                       glm::vec2 position, Pane& pane, void (*begin)(Pane&), void (*change)(Pane&),
                       void (*end)(Pane&)) {
    SceneObject& object = Node(world, name, parent, {600.0f, 24.0f}, position);
    object.AddComponent<ui::Image>();
    auto& slider = object.AddComponent<ui::Slider>();
    slider.interactable = false;
    auto& trigger = object.AddComponent<ui::EventTrigger>();
    engine::Handle<Pane> target(&pane);
    auto bind = [target](void (*action)(Pane&)) {
        return [target, action] {
            if (target) action(*target);
        };
    };
    trigger.AddListener(ui::EventTriggerType::BeginDrag, bind(begin),
                        engine::ListenerKind::Persistent);
    trigger.AddListener(ui::EventTriggerType::EndDrag, bind(end), engine::ListenerKind::Persistent);
    slider.onValueChanged.AddListener([call = bind(change)](float) { call(); },
                                      engine::ListenerKind::Persistent);
    return slider;
}

// The controls shared by both panes, wired to the pane's operations.
template <typename Pane>
struct PaneControls {
    ui::Button* play;
    ui::Button* pause;
    ui::Button* mute;
    ui::Button* unmute;
    ui::Text* time;
    ui::Text* seekTime;
};

template <typename Pane, typename Actions>
PaneControls<Pane> BuildControls(engine::World& world, SceneObject& controls, Pane& pane,
                                 const Actions& actions) {
    PaneControls<Pane> made{};
    made.play =
        &ControlButton(world, "PlayButton", &controls, "Play", {-320.0f, 0.0f}, pane, actions.play);
    made.pause = &ControlButton(world, "PauseButton", &controls, "Pause", {-320.0f, 0.0f}, pane,
                                actions.pause);
    made.pause->Owner().SetActive(false);
    made.mute =
        &ControlButton(world, "MuteButton", &controls, "Mute", {320.0f, 0.0f}, pane, actions.mute);
    made.unmute = &ControlButton(world, "UnmuteButton", &controls, "Unmute", {320.0f, 0.0f}, pane,
                                 actions.unmute);
    made.unmute->Owner().SetActive(false);
    for (ui::Button* button : {made.play, made.pause, made.mute, made.unmute})
        button->interactable = false;
    made.time =
        &ui::MakeText(world, actions.timeName, &controls, "", {300.0f, 40.0f}, {0.0f, -40.0f});
    SceneObject& bubble = Node(world, "SeekBubble", &controls, {120.0f, 40.0f}, {0.0f, 40.0f});
    bubble.AddComponent<ui::Image>();
    made.seekTime = &ui::MakeText(world, "SeekTime", &bubble, "", {120.0f, 40.0f});
    bubble.SetActive(false);
    return made;
}

struct VideoActions {
    void (*play)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.PlayVideo(); };
    void (*pause)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.PauseVideo(); };
    void (*mute)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.ToggleMute(true); };
    void (*unmute)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.ToggleMute(false); };
    const char* timeName = "VideoTime";
};

struct AudioActions {
    void (*play)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.PlayAudio(); };
    void (*pause)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.PauseAudio(); };
    void (*mute)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.ToggleMute(true); };
    void (*unmute)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.ToggleMute(false); };
    const char* timeName = "AudioTime";
};

}  // namespace

UI_VideoPlayer& BuildVideoPane(engine::World& world, SceneObject* parent, glm::vec2 size,
                               glm::vec2 position) {
    SceneObject& paneObject = Node(world, "VideoPlayer", parent, size, position);
    paneObject.SetActive(false);
    auto& pane = paneObject.AddComponent<UI_VideoPlayer>();
    SceneObject& playerObject = Node(world, "Player", &paneObject, size);
    auto& player = playerObject.AddComponent<engine::av::VideoPlayer>();
    auto& picture = Node(world, "Picture", &paneObject, {size.x, size.y - 120.0f}, {0.0f, 60.0f})
                        .AddComponent<ui::RawImage>();
    picture.texture =
        std::make_shared<engine::av::Texture>(RENDER_TEXTURE_WIDTH, RENDER_TEXTURE_HEIGHT);
    player.targetTexture = picture.texture;
    picture.SetEnabled(false);
    SceneObject& loading = Node(world, "LoadingScreen", &paneObject, size);
    loading.AddComponent<ui::Image>();
    ui::MakeText(world, "Text", &loading, "Loading...", {300.0f, 40.0f});

    SceneObject& controls =
        Node(world, "Controls", &paneObject, {size.x, 120.0f}, {0.0f, -size.y / 2 + 60.0f});
    PaneControls<UI_VideoPlayer> made = BuildControls(world, controls, pane, VideoActions{});
    pane.videoTrack = &SeekSlider<UI_VideoPlayer>(
        world, "VideoTrack", &controls, {0.0f, 0.0f}, pane,
        [](UI_VideoPlayer& target) { target.BeginScrub(); },
        [](UI_VideoPlayer& target) { target.ScrubVideo(); },
        [](UI_VideoPlayer& target) { target.EndScrub(); });
    pane.videoPlayer = &player;
    pane.videoImage = &picture;
    pane.loadingScreen = &loading;
    pane.playButton = made.play;
    pane.pauseButton = made.pause;
    pane.muteButton = made.mute;
    pane.unmuteButton = made.unmute;
    pane.videoTime = made.time;
    pane.videoSeekTime = made.seekTime;
    return pane;
}

UI_AudioPlayer& BuildAudioPane(engine::World& world, SceneObject* parent, glm::vec2 size,
                               glm::vec2 position) {
    SceneObject& paneObject = Node(world, "AudioPlayer", parent, size, position);
    paneObject.SetActive(false);
    auto& source = paneObject.AddComponent<engine::av::AudioSource>();
    auto& pane = paneObject.AddComponent<UI_AudioPlayer>();
    SceneObject& controls = Node(world, "Controls", &paneObject, {size.x, 120.0f});
    PaneControls<UI_AudioPlayer> made = BuildControls(world, controls, pane, AudioActions{});
    pane.audioTrack = &SeekSlider<UI_AudioPlayer>(
        world, "AudioTrack", &controls, {0.0f, 0.0f}, pane,
        [](UI_AudioPlayer& target) { target.BeginScrub(); },
        [](UI_AudioPlayer& target) { target.ScrubAudio(); },
        [](UI_AudioPlayer& target) { target.EndScrub(); });
    pane.audioPlayer = &source;
    pane.playButton = made.play;
    pane.pauseButton = made.pause;
    pane.muteButton = made.mute;
    pane.unmuteButton = made.unmute;
    pane.audioTime = made.time;
    pane.audioSeekTime = made.seekTime;
    return pane;
}

void RegisterMediaPrefabs() {
    engine::Prefabs::Register(PREVIEW_TEMPLATE, BuildPreview);
}

UI_ImageCarousel& BuildImageCarousel(engine::World& world, SceneObject* parent,
                                     ui::RawImage* displayImage) {
    RegisterMediaPrefabs();
    SceneObject& carouselObject =
        Node(world, "ImageCarousel", parent, {760.0f, 260.0f}, {0.0f, -300.0f});
    auto& carousel = carouselObject.AddComponent<UI_ImageCarousel>();
    carousel.displayImage = displayImage;
    carousel.togglePrefab = PREVIEW_TEMPLATE;

    SceneObject& scrollObject = Node(world, "Scroll", &carouselObject, {760.0f, 240.0f});
    auto& scroll = scrollObject.AddComponent<ui::ScrollRect>();
    scroll.vertical = false;
    SceneObject& viewport = Node(world, "Viewport", &scrollObject, {760.0f, 240.0f});
    viewport.AddComponent<ui::Image>();
    SceneObject& previews = Node(world, "Previews", &viewport, {760.0f, 240.0f});
    previews.AddComponent<ui::ToggleGroup>().allowSwitchOff = false;
    scroll.viewport = viewport.GetComponent<ui::RectTransform>();
    scroll.content = previews.GetComponent<ui::RectTransform>();
    SceneObject& barObject =
        Node(world, "Scrollbar", &carouselObject, {760.0f, 16.0f}, {0.0f, -125.0f});
    barObject.AddComponent<ui::Image>();
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
    scroll.SetHorizontalScrollbar(&bar);

    SceneObject& templateObject = BuildPreview(world, &previews);
    templateObject.SetActive(false);
    carousel.toggleGroup = &previews;
    carousel.toggle = &templateObject;
    carousel.scrollBar = &bar;
    return carousel;
}
