/*
 * Builds the object trees of the animation panel and of a single clip row, and files both builders
 * under template names. Building a panel registers the templates, lays out a hidden group with two
 * switches and one inactive clip row, then hands those parts to the panel's component through its
 * fields. A caller gets the same tree from the registered template or straight from
 * BuildAnimationPanel, since both end in BuildPanel.
 */
#include "src/modelspace/objects/AnimationPanelPrefabs.h"

#include "src/modelspace/objects/UI_VistriumAnimationTrack.h"
#include "src/modelspace/objects/UI_VistriumAnimations.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

using engine::SceneObject;
using engine::World;

constexpr const char* PANEL_TEMPLATE = "Prefabs/UI_VistriumAnimations";
constexpr const char* TRACK_TEMPLATE = "Prefabs/UI_VistriumAnimationTrack";
constexpr glm::vec2 PANEL_SIZE{600.0f, 420.0f};
constexpr glm::vec2 TRACK_SIZE{560.0f, 50.0f};
// Two faces fill the width of a track: centred at x -145 and 145, they span -280 to -10 and 10 to
// 280, which leaves a gap of 20 in a width of 560.
constexpr glm::vec2 FACE_SIZE{270.0f, 50.0f};

// The clip row: the toggle on its own object, its label, the check mark and the overlay that
// shows while cycling locks the toggle. Inactive, as a template row is.
SceneObject& BuildTrack(World& world, SceneObject* parent) {
    SceneObject& row = engine::ui::MakeRect(world, "AnimationTrack", parent, TRACK_SIZE);
    row.SetActive(false);
    auto& toggle = row.AddComponent<engine::ui::Toggle>();
    auto& track = row.AddComponent<UI_VistriumAnimationTrack>();
    toggle.graphic =
        &engine::ui::MakeImage(world, "Checkmark", &row, {40.0f, 40.0f}, {-250.0f, 0.0f});
    track.label = &engine::ui::MakeText(world, "Label", &row, "", {480.0f, 50.0f}, {30.0f, 0.0f});
    track.toggle = &toggle;
    SceneObject& overlay = engine::ui::MakeImage(world, "Disabled", &row, TRACK_SIZE).Owner();
    overlay.SetActive(false);
    track.disabled = &overlay;
    return row;
}

// One switch: two faces, exactly one shown; a click on a face shows the other.
struct Switch {
    engine::ui::Button* off;
    engine::ui::Button* on;
};

// Both faces have the same size and place, so which one is active decides what the user sees and
// can click. The label "Loop" gives the texts "Loop: Off" and "Loop: On".
Switch BuildSwitch(World& world, const char* name, SceneObject& parent, const char* offName,
                   const char* onName, const char* label, glm::vec2 position) {
    SceneObject& holder = engine::ui::MakeRect(world, name, &parent, FACE_SIZE, position);
    Switch made{
        &engine::ui::MakeButton(world, offName, &holder, std::string(label) + ": Off", FACE_SIZE,
                                {0.0f, 0.0f}),
        &engine::ui::MakeButton(world, onName, &holder, std::string(label) + ": On", FACE_SIZE,
                                {0.0f, 0.0f}),
    };
    // The switch starts off; with both faces active they would overlap.
    made.on->Owner().SetActive(false);
    // The listeners hold handles and test them before use, because a face may be gone when a click
    // arrives.
    engine::Handle<SceneObject> off = &made.off->Owner();
    engine::Handle<SceneObject> on = &made.on->Owner();
    // Bound by the template, so they stay when code clears its own listeners, and they run
    // before the panel's: the panel reads the switch from the faces.
    made.off->onClick.AddListener(
        [off, on] {
            if (off) off->SetActive(false);
            if (on) on->SetActive(true);
        },
        engine::ListenerKind::Persistent);
    made.on->onClick.AddListener(
        [off, on] {
            if (on) on->SetActive(false);
            if (off) off->SetActive(true);
        },
        engine::ListenerKind::Persistent);
    return made;
}

SceneObject& BuildPanel(World& world, SceneObject* parent) {
    // The panel stores the clip row's template name below, so that name has to be registered even
    // when the caller never did so.
    RegisterAnimationPanelPrefabs();
    SceneObject& panel = engine::ui::MakeRect(world, "UI_VistriumAnimations", parent, PANEL_SIZE);
    auto& animations = panel.AddComponent<UI_VistriumAnimations>();
    SceneObject& group = engine::ui::MakeRect(world, "AnimationGroup", &panel, PANEL_SIZE);
    // Only the body is hidden; the panel object that carries the component keeps its own active
    // state.
    group.SetActive(false);
    engine::ui::MakeText(world, "Title", &group, "Animations", {560.0f, 50.0f}, {0.0f, 180.0f});
    Switch loop = BuildSwitch(world, "Loop", group, "LoopOff", "LoopOn", "Loop", {-145.0f, 120.0f});
    Switch cycle =
        BuildSwitch(world, "Cycle", group, "CycleOff", "CycleOn", "Cycle", {145.0f, 120.0f});
    SceneObject& tracks =
        engine::ui::MakeRect(world, "Tracks", &group, {560.0f, 300.0f}, {0.0f, -60.0f});
    animations.animationGroup = &group;
    animations.loopOff = loop.off;
    animations.loopOn = loop.on;
    animations.cycleOff = cycle.off;
    animations.cycleOn = cycle.on;
    // The component gets the clip row twice: as this built object and, in the next line, as a
    // template name.
    animations.animationTrack = &BuildTrack(world, &tracks);
    animations.animationTrackPrefab = TRACK_TEMPLATE;
    return panel;
}

}  // namespace

// The test before each registration leaves an existing entry in place, which lets BuildPanel call
// this on every build.
void RegisterAnimationPanelPrefabs() {
    if (!engine::Prefabs::Has(TRACK_TEMPLATE))
        engine::Prefabs::Register(TRACK_TEMPLATE, BuildTrack);
    if (!engine::Prefabs::Has(PANEL_TEMPLATE))
        engine::Prefabs::Register(PANEL_TEMPLATE, BuildPanel);
}

// The dereference relies on BuildPanel adding the component to the object it returns.
UI_VistriumAnimations& BuildAnimationPanel(World& world, SceneObject* parent) {
    return *BuildPanel(world, parent).GetComponent<UI_VistriumAnimations>();
}
