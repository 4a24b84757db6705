#include "src/rig/menus/MenuPrefabs.h"

#include "src/hub/panels/UIElement.h"
#include "src/rig/player/ORVELTransportPlayer.h"
#include "src/rig/zidovozo/TQXRGoToKZN.h"
#include "src/rig/zidovozo/TQXRToggleZidoVozo.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";

// The ZidoVozo switch and the KZN button, on a strip of their own below the menu's panel. Both
// hide themselves on a headset without the permission.
void BuildZidoVozoControls(engine::World& world, engine::SceneObject& menu) {
    namespace ui = engine::ui;
    engine::SceneObject& strip = ui::MakeRect(world, "Canvas_ZidoVozo", &menu, {300.0f, 80.0f});
    // 1 cm below the panel's lower edge (0.125 m under the menu's middle).
    strip.transform.localPosition = {0.0f, -0.175f, 0.0f};
    strip.transform.localScale = glm::vec3(0.001f);
    strip.AddComponent<ui::Canvas>();

    engine::SceneObject& switchObject =
        ui::MakeRect(world, "ZidoVozoToggle", &strip, {140.0f, 60.0f}, {-75.0f, 0.0f});
    switchObject.AddComponent<ui::Image>();
    auto& control = switchObject.AddComponent<ui::Toggle>();
    control.graphic =
        &ui::MakeImage(world, "Checkmark", &switchObject, {24.0f, 24.0f}, {-50.0f, 0.0f});
    ui::MakeText(world, "Label", &switchObject, "ZidoVozo", {96.0f, 50.0f}, {14.0f, 0.0f});
    engine::Handle<TQXRToggleZidoVozo> mode = &switchObject.AddComponent<TQXRToggleZidoVozo>();
    control.onValueChanged.AddListener(
        [mode](bool on) {
            if (mode) mode->ToggleReality(on);
        },
        ui::ListenerKind::Persistent);

    ui::Button& button =
        ui::MakeButton(world, "KZNButton", &strip, "KZN", {140.0f, 60.0f}, {75.0f, 0.0f});
    engine::Handle<ORVELTransportPlayer> transport =
        &button.Owner().AddComponent<ORVELTransportPlayer>();
    button.Owner().AddComponent<TQXRGoToKZN>();
    button.onClick.AddListener(
        [transport] {
            if (transport) transport->TransportPlayer();
        },
        ui::ListenerKind::Persistent);
}

// A menu's classification banner along its top (hidden until the menu choice shows it for the
// user's type) and its hub button, on a canvas 300 units wide.
void BuildBannerAndHubButton(engine::World& world, engine::SceneObject& canvas, UIElement& element,
                             float bannerY, float buttonY) {
    namespace ui = engine::ui;
    engine::SceneObject& banner =
        ui::MakeRect(world, "Classification", &canvas, {300.0f, 24.0f}, {0.0f, bannerY});
    banner.AddComponent<ui::Image>();
    ui::MakeText(world, "Text", &banner, "CUI", {300.0f, 24.0f});
    banner.SetActive(false);

    engine::Handle<UIElement> opener(&element);
    ui::MakeButton(world, "HubButton", &canvas, "Hub", {240.0f, 80.0f}, {0.0f, buttonY})
        .onClick.AddListener(
            [opener] {
                if (opener) opener->LaunchUI(HUB_PANEL);
            },
            ui::ListenerKind::Persistent);
}

}  // namespace

engine::SceneObject& BuildVistriumMenu(engine::World& world, engine::SceneObject* parent) {
    namespace ui = engine::ui;
    engine::SceneObject& menu = world.CreateObject("VistriumMenu", parent);
    // Within reach to the left of where the user stands, below the panels that open ahead.
    menu.transform.localPosition = {-0.45f, 1.1f, 0.45f};
    auto& element = menu.AddComponent<UIElement>();

    engine::SceneObject& canvas =
        ui::MakeRect(world, "Canvas_VistriumMenu", &menu, {300.0f, 250.0f});
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>();

    BuildBannerAndHubButton(world, canvas, element, 113.0f, 45.0f);
    // Its behaviour belongs to the environment; the shared scene binds it.
    ui::MakeButton(world, "PassthroughButton", &canvas, "Passthrough", {240.0f, 80.0f},
                   {0.0f, -55.0f});
    BuildZidoVozoControls(world, menu);
    return menu;
}

engine::SceneObject& BuildWristMenu(engine::World& world, engine::SceneObject& wrist) {
    namespace ui = engine::ui;
    engine::SceneObject& menu = world.CreateObject("WristMenu", &wrist);
    // Just above the back of the wrist, tilted towards the eyes when the forearm is raised.
    menu.transform.localPosition = {0.0f, 0.04f, -0.02f};
    menu.transform.localRotation = glm::angleAxis(glm::radians(-45.0f), glm::vec3(1, 0, 0));
    auto& element = menu.AddComponent<UIElement>();

    engine::SceneObject& canvas = ui::MakeRect(world, "Canvas_WristMenu", &menu, {300.0f, 160.0f});
    canvas.transform.localScale = glm::vec3(0.0004f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>();
    BuildBannerAndHubButton(world, canvas, element, 68.0f, -10.0f);
    // Hidden until the menu choice picks it.
    menu.SetActive(false);
    return menu;
}
