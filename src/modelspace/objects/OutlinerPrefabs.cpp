/*
 * Builds the scene outliner's panel and the rows it lists, with each control of a row bound to an
 * operation of that row's UI_SceneObject. BuildRow serves both as the registered row template and
 * as the maker of the hidden row inside the panel, so the two have the same structure. Clicks go
 * through Wire, which holds the row by handle and calls a member function on it. The faces of a
 * switch are not swapped here: the row's operation does that and reads its state back from them.
 * Sprites come from one cache that lasts for the whole run.
 */
#include "src/modelspace/objects/OutlinerPrefabs.h"

#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <map>
#include <memory>
#include <string>

namespace {

using engine::SceneObject;
using engine::World;
namespace ui = engine::ui;

constexpr const char* ROW_TEMPLATE = "Prefabs/UI_SceneObject";
constexpr glm::vec2 ROW_SIZE{700.0f, 60.0f};
constexpr glm::vec2 CONTROL_SIZE{60.0f, 50.0f};
// The row area is 740 high, so its top edge lies at 370. A row 60 high centred at 310 reaches up
// to 340 and leaves 30 free above it.
constexpr float FIRST_ROW_Y = 310.0f;

std::shared_ptr<ui::Sprite> NamedSprite(const char* name) {
    return std::make_shared<ui::Sprite>(name, nullptr);
}

// The sprites are shared by every row, as a sprite folder hands out one sprite per file.
const std::shared_ptr<ui::Sprite>& Sprite(const char* name) {
    // The first request for a name creates an empty entry, which is then filled; later requests
    // get the same pointer. The returned reference stays valid as the map grows, because std::map
    // does not move its elements.
    static std::map<std::string, std::shared_ptr<ui::Sprite>, std::less<>> sprites;
    auto& sprite = sprites[name];
    if (!sprite) sprite = NamedSprite(name);
    return sprite;
}

using RowAction = void (UI_SceneObject::*)();

// The action is a pointer to a member function, so one helper serves all the buttons of a row. A
// click that arrives after the row is gone does nothing.
void Wire(ui::Button& button, engine::Handle<UI_SceneObject> row, RowAction action) {
    button.onClick.AddListener(
        [row, action] {
            if (row) (row.Get()->*action)();
        },
        ui::ListenerKind::Persistent);
}

// A switch: its two faces call the same operation; the off face shows first.
SceneObject& Switch(World& world, const char* name, SceneObject& row, float x, const char* label,
                    engine::Handle<UI_SceneObject> handle, RowAction action) {
    SceneObject& group = ui::MakeRect(world, name, &row, {CONTROL_SIZE.x, ROW_SIZE.y}, {x, 0.0f});
    ui::Button& off = ui::MakeButton(world, "Off", &group, label, CONTROL_SIZE, {0.0f, 0.0f});
    ui::Button& on = ui::MakeButton(world, "On", &group, label, CONTROL_SIZE, {0.0f, 0.0f});
    // Both faces can share one action because the operation works out the new state from the face
    // that is active, not from the face that was clicked.
    Wire(off, handle, action);
    Wire(on, handle, action);
    on.Owner().SetActive(false);
    return group;
}

SceneObject& BuildRow(World& world, SceneObject* parent) {
    // The parts are laid out from the row's centre. From the visibility toggle at x -40 to the
    // expand button at 310, the controls stand 70 apart and are 60 wide, which leaves gaps of 10.
    // A new control has to fit this grid within the row's width of 700.
    SceneObject& root = ui::MakeRect(world, "UI_SceneObject", parent, ROW_SIZE);
    root.AddComponent<ui::Image>().color = {0.15f, 0.17f, 0.2f, 0.9f};
    auto& row = root.AddComponent<UI_SceneObject>();
    engine::Handle<UI_SceneObject> handle = &row;

    row.objectType = &ui::MakeImage(world, "TypeIcon", &root, {40.0f, 40.0f}, {-315.0f, 0.0f});
    row.objectName = &ui::MakeText(world, "Name", &root, "", {180.0f, 40.0f}, {-180.0f, 0.0f});
    row.objectName->fontSize = 24.0f;

    SceneObject& visibility =
        ui::MakeRect(world, "Visibility", &root, CONTROL_SIZE, {-40.0f, 0.0f});
    visibility.AddComponent<ui::Image>();
    auto& toggle = visibility.AddComponent<ui::Toggle>();
    row.visabilitySpriteOn = Sprite("Outliner_VisibilityOn");
    row.visabilitySpriteOff = Sprite("Outliner_VisibilityOff");
    ui::MakeImage(world, "Icon", &visibility, {40.0f, 40.0f}).sprite = row.visabilitySpriteOn;
    // The toggle starts on, in step with the icon chosen above, and without an event, so building
    // a row shows or hides nothing.
    toggle.SetIsOnWithoutNotify(true);
    // The new value is not passed on; ToggleObjectVisability reads the toggle itself.
    toggle.onValueChanged.AddListener(
        [handle](bool) {
            if (handle) handle->ToggleObjectVisability();
        },
        ui::ListenerKind::Persistent);
    row.objectVisabilityToggle = &visibility;

    SceneObject& freeTransform = Switch(world, "FreeTransform", root, 30.0f, "Free", handle,
                                        &UI_SceneObject::ToggleFreeTransform);
    // These lookups depend on the child names "Off" and "On" that Switch gives its faces. The row
    // tells the switch's state from the off face, so a renamed child would break the switch.
    row.freeTransformButtonOff = freeTransform.FindChild("Off");
    row.freeTransformButtonOn = freeTransform.FindChild("On");
    row.freeTransformLabel =
        &ui::MakeText(world, "Label", &freeTransform, "Free move", {90.0f, 16.0f}, {0.0f, -34.0f});

    SceneObject& scale =
        Switch(world, "FullScale", root, 100.0f, "1:1", handle, &UI_SceneObject::ToggleFullScale);
    row.scaleGroup = &scale;
    row.fullScaleButtonOff = scale.FindChild("Off");
    row.fullScaleButtonOn = scale.FindChild("On");
    row.fullScaleLabel =
        &ui::MakeText(world, "Label", &scale, "Full size", {90.0f, 16.0f}, {0.0f, -34.0f});
    // Both switches start off, and the active colour belongs to that state; switching one on gives
    // its label the disabled colour.
    for (ui::Text* label : {row.freeTransformLabel.Get(), row.fullScaleLabel.Get()}) {
        label->fontSize = 14.0f;
        label->color = row.labelActiveColor;
    }

    Wire(ui::MakeButton(world, "Reset", &root, "Reset", CONTROL_SIZE, {170.0f, 0.0f}), handle,
         &UI_SceneObject::ResetObject);
    Wire(ui::MakeButton(world, "Delete", &root, "Delete", CONTROL_SIZE, {240.0f, 0.0f}), handle,
         &UI_SceneObject::DeleteObject);
    ui::Button& expand = ui::MakeButton(world, "Expand", &root, "v", CONTROL_SIZE, {310.0f, 0.0f});
    Wire(expand, handle, &UI_SceneObject::ToggleExpand);
    row.expandButton = &expand.Owner();

    // The row's animation panel opens below it.
    SceneObject& animations =
        ui::MakeRect(world, "AnimationGroup", &root, {ROW_SIZE.x, 200.0f}, {0.0f, -140.0f});
    // With a height of 200 and its centre at -140, the panel spans -240 to -40. The row's lower
    // edge is at -30, so 10 remain between them.
    animations.AddComponent<ui::Image>();
    animations.SetActive(false);
    row.animationGroup = &animations;
    return root;
}

}  // namespace

void RegisterOutlinerPrefabs() {
    if (!engine::Prefabs::Has(ROW_TEMPLATE)) engine::Prefabs::Register(ROW_TEMPLATE, BuildRow);
}

SceneObject& BuildSceneOutliner(World& world, SceneObject* parent) {
    // The outliner is given the row template by name below, so the name is registered before the
    // outliner exists.
    RegisterOutlinerPrefabs();
    SceneObject& panel = world.CreateObject("SceneOutliner", parent);
    // To the right of where the user stands, clear of the hub panel ahead and the table's grid.
    panel.transform.localPosition = {0.9f, 1.3f, 0.45f};
    auto& outliner = panel.AddComponent<UI_SceneOutliner>();
    outliner.rowTemplate = ROW_TEMPLATE;
    outliner.spriteModel = Sprite("Outliner_Model");
    outliner.spriteAudio = Sprite("Outliner_Audio");
    outliner.spriteVideo = Sprite("Outliner_Video");
    outliner.spriteImage = Sprite("Outliner_Image");

    SceneObject& canvas = ui::MakeRect(world, "Canvas_SceneOutliner", &panel, {720.0f, 800.0f});
    // Layout units become thousandths of a world unit: under an unscaled parent, the canvas of 720
    // by 800 measures 0.72 by 0.8.
    canvas.transform.localScale = glm::vec3(0.001f);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::Image>().color = {0.08f, 0.09f, 0.11f, 0.85f};
    ui::MakeText(world, "Title", &canvas, "Scene", {700.0f, 40.0f}, {0.0f, 370.0f});
    SceneObject& rows = ui::MakeRect(world, "Rows", &canvas, {720.0f, 740.0f}, {0.0f, -30.0f});
    SceneObject& rowTemplate = BuildRow(world, &rows);
    // The new name sets the hidden row in the panel apart from rows made from the template, which
    // are called "UI_SceneObject".
    rowTemplate.name = "ObjectDropdown";
    rowTemplate.SetActive(false);
    outliner.objectDropdown = rowTemplate.GetComponent<UI_SceneObject>();
    // The hidden row sits at the place of the first row.
    if (auto* rect = rowTemplate.GetComponent<ui::RectTransform>())
        rect->SetAnchoredPosition({0.0f, FIRST_ROW_Y});
    return panel;
}
