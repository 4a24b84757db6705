#include "src/rig/menus/MenuPrefabs.h"

#include "src/hub/panels/UIElement.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TemplateParts.h"

namespace {

constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";

}  // namespace

engine::SceneObject& BuildVistriumMenu(engine::World& world, engine::SceneObject* parent) {
    namespace ui = engine::ui;
    engine::SceneObject& menu = world.CreateObject("VistriumMenu", parent);
    // Within reach to the left of where the user stands, below the panels that open ahead.
    menu.transform.localPosition = {-0.45f, 1.1f, 0.45f};
    auto& element = menu.AddComponent<UIElement>();

    engine::SceneObject& canvas =
        ui::MakeRect(world, "Canvas_VistriumMenu", &menu, {300.0f, 160.0f});
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>();

    engine::SceneObject& banner =
        ui::MakeRect(world, "Classification", &canvas, {300.0f, 24.0f}, {0.0f, 68.0f});
    banner.AddComponent<ui::Image>();
    ui::MakeText(world, "Text", &banner, "CUI", {300.0f, 24.0f});
    banner.SetActive(false);

    engine::Handle<UIElement> opener(&element);
    ui::MakeButton(world, "HubButton", &canvas, "Hub", {240.0f, 80.0f}, {0.0f, -10.0f})
        .onClick.AddListener(
            [opener] {
                if (opener) opener->LaunchUI(HUB_PANEL);
            },
            ui::ListenerKind::Persistent);
    return menu;
}
