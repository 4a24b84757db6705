/*
 * Builds the object trees of the image carousel, the video and audio panes and their pop-out
 * windows. Each builder creates the objects, adds components, stores pointers to the parts in the
 * pane's fields and binds button and slider events back to the pane's methods. An embedded pane
 * and its pop-out window share one fill function, and both kinds of pane get their buttons from
 * BuildControls. Image and video windows also get a resize handle, made by BuildScaler and then
 * connected by AttachScaler.
 */
#include "src/media/MediaPrefabs.h"

#include "src/media/ImageToggle.h"
#include "src/media/PopOutWindow.h"
#include "src/media/PositionConstraint.h"
#include "src/media/ResizableWindow.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_ImageCarousel.h"
#include "src/media/UI_ImageViewer.h"
#include "src/media/UI_VideoPlayer.h"

#include "engine/av/AudioSource.h"
#include "engine/av/Texture.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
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
#include "engine/xr/InteractionEventArgs.h"
#include "engine/xr/XRGrabInteractable.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

// Serves both as the registered name and as the carousel's togglePrefab, so the two cannot drift
// apart.
constexpr const char* PREVIEW_TEMPLATE = "Prefabs/UI_ImagePreview";

// Position defaults to {0, 0}, which the layouts below treat as the parent's centre.
SceneObject& Node(engine::World& world, const char* name, SceneObject* parent, glm::vec2 size,
                  glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

// Used both as the registered prefab's builder and directly for the carousel's own template, so
// previews from either route have the same parts.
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
    // The listener keeps a handle and tests it at each click. A captured reference to the pane
    // would dangle once the pane is destroyed.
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
    // The track starts locked, like the buttons in BuildControls, and nothing in these builders
    // unlocks it.
    slider.interactable = false;
    auto& trigger = object.AddComponent<ui::EventTrigger>();
    engine::Handle<Pane> target(&pane);
    // Turns a pane operation into a callback without arguments that does nothing when the pane's
    // handle is empty.
    auto bind = [target](void (*action)(Pane&)) {
        return [target, action] {
            if (target) action(*target);
        };
    };
    trigger.AddListener(ui::EventTriggerType::BeginDrag, bind(begin),
                        engine::ListenerKind::Persistent);
    trigger.AddListener(ui::EventTriggerType::EndDrag, bind(end), engine::ListenerKind::Persistent);
    // The slider's new value is dropped here, so `change` has to read it from the slider itself.
    slider.onValueChanged.AddListener([call = bind(change)](float) { call(); },
                                      engine::ListenerKind::Persistent);
    return slider;
}

// The controls shared by both panes, wired to the pane's operations.
template <typename Pane>
struct PaneControls {
    // These point into the tree made by BuildControls, and the caller copies them into its pane's
    // fields. No field depends on the Pane parameter.
    ui::Button* play;
    ui::Button* pause;
    ui::Button* mute;
    ui::Button* unmute;
    ui::Text* time;
    ui::Text* seekTime;
};

// Actions supplies four function pointers and the name of the time text, which lets one body serve
// both panes. Play and Pause share the place at x = -320, Mute and Unmute the one at x = 320.
// Pause and Unmute start hidden, so a new pane shows Play and Mute.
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
    // The hidden buttons are locked too, so unlocking has to cover both buttons of a pair, not
    // just the visible one.
    for (ui::Button* button : {made.play, made.pause, made.mute, made.unmute})
        button->interactable = false;
    made.time =
        &ui::MakeText(world, actions.timeName, &controls, "", {300.0f, 40.0f}, {0.0f, -40.0f});
    // The seek text sits inside the bubble, so hiding the bubble hides both. Only the text is
    // returned; the bubble is reached as the parent of the text's object.
    SceneObject& bubble = Node(world, "SeekBubble", &controls, {120.0f, 40.0f}, {0.0f, 40.0f});
    bubble.AddComponent<ui::Image>();
    made.seekTime = &ui::MakeText(world, "SeekTime", &bubble, "", {120.0f, 40.0f});
    bubble.SetActive(false);
    return made;
}

// Lambdas without captures convert to plain function pointers, the type ControlButton takes. Mute
// and unmute are the same pane call with true or false.
struct VideoActions {
    void (*play)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.PlayVideo(); };
    void (*pause)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.PauseVideo(); };
    void (*mute)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.ToggleMute(true); };
    void (*unmute)(UI_VideoPlayer&) = [](UI_VideoPlayer& pane) { pane.ToggleMute(false); };
    const char* timeName = "VideoTime";
};

// The member names must match those of VideoActions, because BuildControls reads both sets through
// its template parameter.
struct AudioActions {
    void (*play)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.PlayAudio(); };
    void (*pause)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.PauseAudio(); };
    void (*mute)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.ToggleMute(true); };
    void (*unmute)(UI_AudioPlayer&) = [](UI_AudioPlayer& pane) { pane.ToggleMute(false); };
    const char* timeName = "AudioTime";
};

}  // namespace

namespace {

// The video pane's parts under `body` (the pane's own object, or a window's canvas).
void FillVideoPane(engine::World& world, UI_VideoPlayer& pane, SceneObject& body, glm::vec2 size) {
    SceneObject& playerObject = Node(world, "Player", &body, size);
    auto& player = playerObject.AddComponent<engine::av::VideoPlayer>();
    // The picture leaves the lowest 120 units to the controls. For a body 780 high it is 660 high
    // and centred at 60, so it spans -270 to 390, while the controls are centred at -330 and span
    // -390 to -270.
    auto& picture = Node(world, "Picture", &body, {size.x, size.y - 120.0f}, {0.0f, 60.0f})
                        .AddComponent<ui::RawImage>();
    picture.texture =
        std::make_shared<engine::av::Texture>(RENDER_TEXTURE_WIDTH, RENDER_TEXTURE_HEIGHT);
    // Player and picture share one texture, so what the player writes is what the picture shows,
    // with no copying step.
    player.targetTexture = picture.texture;
    // Keeps the still empty texture out of sight; the pane has to enable the picture once there is
    // something to show.
    picture.SetEnabled(false);
    SceneObject& loading = Node(world, "LoadingScreen", &body, size);
    loading.AddComponent<ui::Image>();
    ui::MakeText(world, "Text", &loading, "Loading...", {300.0f, 40.0f});

    SceneObject& controls =
        Node(world, "Controls", &body, {size.x, 120.0f}, {0.0f, -size.y / 2 + 60.0f});
    // The listeners are bound before the pane's fields are filled in below. That works because
    // they touch the pane only when an event fires.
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
}

// The audio pane's controls under `body`, for the source on the pane's object.
void FillAudioPane(engine::World& world, UI_AudioPlayer& pane, engine::av::AudioSource& source,
                   SceneObject& body, glm::vec2 size) {
    // The strip sits in the middle of the body. In the audio window, 260 high, it spans -60 to 60
    // and stays clear of the title, which spans 75 to 125.
    SceneObject& controls = Node(world, "Controls", &body, {size.x, 120.0f});
    PaneControls<UI_AudioPlayer> made = BuildControls(world, controls, pane, AudioActions{});
    pane.audioTrack = &SeekSlider<UI_AudioPlayer>(
        world, "AudioTrack", &controls, {0.0f, 0.0f}, pane,
        [](UI_AudioPlayer& target) { target.BeginScrub(); },
        [](UI_AudioPlayer& target) { target.ScrubAudio(); },
        [](UI_AudioPlayer& target) { target.EndScrub(); });
    // The source comes from the caller, which has already added it to the pane's object.
    pane.audioPlayer = &source;
    pane.playButton = made.play;
    pane.pauseButton = made.pause;
    pane.muteButton = made.mute;
    pane.unmuteButton = made.unmute;
    pane.audioTime = made.time;
    pane.audioSeekTime = made.seekTime;
}

// A window's world-space canvas with its "Title" (rich text, set at the hand-over) along the top.
SceneObject& WindowCanvas(engine::World& world, const char* name, SceneObject& root,
                          glm::vec2 size) {
    SceneObject& canvas = Node(world, name, &root, size);
    // One layout unit becomes a thousandth of a world unit, so a canvas of 1300 by 745 measures
    // 1.3 by 0.745. BuildScaler uses the same factor; with a different one the handle would not
    // line up with the window.
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>();
    // Leaves 20 units free on each side. On a canvas 745 high the title is centred at 342.5 and
    // spans 317.5 to 367.5, just under the top edge at 372.5.
    ui::MakeText(world, "Title", &canvas, "", {size.x - 40.0f, 50.0f}, {0.0f, size.y / 2 - 30.0f});
    return canvas;
}

// The resize parts of a window: a second canvas with the corner handle at `handlePosition`
// (its own image, a position constraint following the grab object), the placeholder picture,
// and the grab object under the handle.
struct Scaler {
    // Carries the parts from BuildScaler to AttachScaler, which stores them in the window.
    SceneObject* canvas;
    ui::RectTransform* handle;
    ui::Image* dummy;
    SceneObject* grab;
};

Scaler BuildScaler(engine::World& world, SceneObject& root, glm::vec2 size,
                   glm::vec2 handlePosition) {
    SceneObject& canvas = Node(world, "Canvas_Scaler", &root, size);
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    SceneObject& handle = Node(world, "ScaleHandle", &canvas, {60.0f, 60.0f});
    handle.AddComponent<ui::Image>();
    auto* handleRect = handle.GetComponent<ui::RectTransform>();
    handleRect->SetAnchoredPosition(handlePosition);
    auto& constraint = handle.AddComponent<PositionConstraint>();
    // The placeholder has the handle's size and starting place, and its image starts disabled.
    auto& dummy = Node(world, "ScaleHandleDummy", &canvas, {60.0f, 60.0f}, handlePosition)
                      .AddComponent<ui::Image>();
    dummy.SetEnabled(false);
    // At rest the grab object is a child of the handle, yet the handle's constraint names it as
    // its source. A handle cannot sensibly follow its own child, so AttachScaler separates the two
    // when a grab starts.
    SceneObject& grab = Node(world, "ScaleGrabable", &handle, {80.0f, 80.0f});
    grab.transform.localPosition = ResizableWindow::GRAB_LOCAL_POSITION;
    constraint.source = &grab;
    return {&canvas, handleRect, &dummy, &grab};
}

// Gives the window its scaler; a grab of the handle resizes the window while it lasts: the grab
// object leaves the handle so the handle can follow it, and on release it goes back.
template <typename Window>
void AttachScaler(const Scaler& scaler, Window& window) {
    // Window must offer these four fields as well as ToggleScaling and ResetScaleGrabber;
    // UI_ImageViewer and UI_VideoPlayer are the types used here.
    window.scalerCanvas = scaler.canvas;
    window.scaleHandle = scaler.handle;
    window.scaleHandleDummy = scaler.dummy;
    window.scaleGrabable = scaler.grab;
    SceneObject& grab = *scaler.grab;
    auto& interactable = grab.AddComponent<engine::xr::XRGrabInteractable>();
    engine::Handle<Window> target(&window);
    engine::Handle<SceneObject> grabObject(&grab);
    using Args = const engine::xr::InteractionEventArgs&;
    interactable.selectEntered.AddListener([target, grabObject](Args) {
        if (!target || !grabObject) return;
        // The handle's parent is Canvas_Scaler, so the grab object becomes the handle's sibling.
        // Keeping its world placement stops it from jumping at the moment of the grab. This comes
        // before ToggleScaling, so that scaling starts with the object already free of the handle.
        if (SceneObject* handle = grabObject->Parent())
            grabObject->SetParent(handle->Parent(), SceneObject::KeepWorld::Yes);
        target->ToggleScaling();
    });
    interactable.selectExited.AddListener([target](Args) {
        if (!target) return;
        // The same call without arguments marks the start and the end of a grab, so the two events
        // have to come in pairs. ResetScaleGrabber comes last, after scaling has been toggled.
        target->ToggleScaling();
        target->ResetScaleGrabber();
    });
}

// These are full canvas sizes with the title included. The image and video windows take 80 units
// off the height for the title before placing their content.
constexpr glm::vec2 IMAGE_WINDOW_SIZE{1300.0f, 745.0f};
constexpr glm::vec2 VIDEO_WINDOW_SIZE{1300.0f, 860.0f};
constexpr glm::vec2 AUDIO_WINDOW_SIZE{900.0f, 260.0f};

}  // namespace

// The pane's own object is the body here, so the parts hang directly below it, without the canvas
// and title of a window.
UI_VideoPlayer& BuildVideoPane(engine::World& world, SceneObject* parent, glm::vec2 size,
                               glm::vec2 position) {
    SceneObject& paneObject = Node(world, "VideoPlayer", parent, size, position);
    // Switched off before any pane component is added, so the whole tree is put together while
    // inactive. The other pane and window builders keep the same order.
    paneObject.SetActive(false);
    auto& pane = paneObject.AddComponent<UI_VideoPlayer>();
    FillVideoPane(world, pane, paneObject, size);
    return pane;
}

UI_AudioPlayer& BuildAudioPane(engine::World& world, SceneObject* parent, glm::vec2 size,
                               glm::vec2 position) {
    SceneObject& paneObject = Node(world, "AudioPlayer", parent, size, position);
    paneObject.SetActive(false);
    // The source lives on the pane's own object, unlike the video player, which gets a child
    // object of its own.
    auto& source = paneObject.AddComponent<engine::av::AudioSource>();
    auto& pane = paneObject.AddComponent<UI_AudioPlayer>();
    FillAudioPane(world, pane, source, paneObject, size);
    return pane;
}

SceneObject& BuildPopOutImageWindow(engine::World& world, SceneObject* parent) {
    // The root is a plain scene object, not a rectangle from Node; the canvases below it carry the
    // layout.
    SceneObject& root = world.CreateObject(PopOutWindow::IMAGE_TEMPLATE, parent);
    root.SetActive(false);
    auto& viewer = root.AddComponent<UI_ImageViewer>();
    viewer.isPopoutWindow = true;
    // The canvas comes with its title already made, so the title stays the first child when the
    // picture is added next.
    SceneObject& canvas = WindowCanvas(world, "Canvas_ImageViewer", root, IMAGE_WINDOW_SIZE);
    // Taking 80 off the height and moving the centre down by 40 keeps the bottom edge in place and
    // frees the top. The picture spans -372.5 to 292.5, below the title's lower edge at 317.5.
    viewer.displayImage = &Node(world, "DisplayImage", &canvas,
                                {IMAGE_WINDOW_SIZE.x, IMAGE_WINDOW_SIZE.y - 80.0f}, {0.0f, -40.0f})
                               .AddComponent<ui::RawImage>();
    // The start size is the handle's place plus the margins: 1285 + 15 by 700 + 45.
    Scaler scaler = BuildScaler(world, root, {200.0f, IMAGE_WINDOW_SIZE.y},
                                {IMAGE_WINDOW_SIZE.x - ResizableWindow::WIDTH_MARGIN,
                                 IMAGE_WINDOW_SIZE.y - UI_ImageViewer::HEIGHT_OFFSET});
    viewer.imageViewerCanvas = &canvas;
    AttachScaler(scaler, viewer);
    return root;
}

SceneObject& BuildPopOutVideoWindow(engine::World& world, SceneObject* parent) {
    SceneObject& root = world.CreateObject(PopOutWindow::VIDEO_TEMPLATE, parent);
    root.SetActive(false);
    auto& pane = root.AddComponent<UI_VideoPlayer>();
    pane.isPopoutWindow = true;
    SceneObject& canvas = WindowCanvas(world, "Canvas_VideoPlayer", root, VIDEO_WINDOW_SIZE);
    // The body frees the same strip at the top: 780 high and centred at -40, it spans -430 to 350,
    // while the title starts at 375.
    SceneObject& body = Node(world, "Body", &canvas,
                             {VIDEO_WINDOW_SIZE.x, VIDEO_WINDOW_SIZE.y - 80.0f}, {0.0f, -40.0f});
    // The size is passed again because FillVideoPane lays out from its argument and does not read
    // the body's rectangle. The two have to agree.
    FillVideoPane(world, pane, body, {VIDEO_WINDOW_SIZE.x, VIDEO_WINDOW_SIZE.y - 80.0f});
    // The start size is the handle's place plus the margins: 1285 + 15 by 975 - 115.
    Scaler scaler = BuildScaler(world, root, {200.0f, VIDEO_WINDOW_SIZE.y},
                                {VIDEO_WINDOW_SIZE.x - ResizableWindow::WIDTH_MARGIN,
                                 VIDEO_WINDOW_SIZE.y - UI_VideoPlayer::HEIGHT_OFFSET});
    pane.videoPlayerCanvas = &canvas;
    AttachScaler(scaler, pane);
    return root;
}

// This window gets no scaler, so it has no resize handle and keeps the canvas size given here.
SceneObject& BuildPopOutAudioWindow(engine::World& world, SceneObject* parent) {
    SceneObject& root = world.CreateObject(PopOutWindow::AUDIO_TEMPLATE, parent);
    root.SetActive(false);
    auto& source = root.AddComponent<engine::av::AudioSource>();
    auto& pane = root.AddComponent<UI_AudioPlayer>();
    pane.isPopoutWindow = true;
    SceneObject& canvas = WindowCanvas(world, "Canvas_AudioPlayer", root, AUDIO_WINDOW_SIZE);
    pane.audioPlayerCanvas = &canvas;
    // The canvas itself is the body, since the centred strip already leaves room for the title.
    FillAudioPane(world, pane, source, canvas, AUDIO_WINDOW_SIZE);
    return root;
}

void RegisterMediaPrefabs() {
    // BuildImageCarousel runs this for every carousel, so registering the same name again must
    // stay harmless.
    engine::Prefabs::Register(PREVIEW_TEMPLATE, BuildPreview);
}

UI_ImageCarousel& BuildImageCarousel(engine::World& world, SceneObject* parent,
                                     ui::RawImage* displayImage) {
    // Comes first so that the name stored in togglePrefab is already registered when the carousel
    // needs it.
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
    // Choosing the selected preview again must not clear it, so that the display keeps a selected
    // picture.
    previews.AddComponent<ui::ToggleGroup>().allowSwitchOff = false;
    // The scroll area takes the rectangles of both objects: the viewport is the fixed window, and
    // the content is what moves behind it.
    scroll.viewport = viewport.GetComponent<ui::RectTransform>();
    scroll.content = previews.GetComponent<ui::RectTransform>();
    SceneObject& barObject =
        Node(world, "Scrollbar", &carouselObject, {760.0f, 16.0f}, {0.0f, -125.0f});
    barObject.AddComponent<ui::Image>();
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
    scroll.SetHorizontalScrollbar(&bar);

    // The template lives among the previews but stays inactive, so it does not show up as an extra
    // picture.
    SceneObject& templateObject = BuildPreview(world, &previews);
    templateObject.SetActive(false);
    // This field takes the object that carries the ToggleGroup, not the component.
    carousel.toggleGroup = &previews;
    carousel.toggle = &templateObject;
    carousel.scrollBar = &bar;
    return carousel;
}
