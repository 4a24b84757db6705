/*
 * Assembles the scene's surroundings in code: two floor grids, a backdrop at each end of the room,
 * the trigger zones that choose between the backdrops, and a camera feed. The helpers build single
 * pieces under a given parent, and BuildVistriumEnvironment wires them together through component
 * references. That wiring happens while the root is inactive, and switching the root on completes
 * its tree. A separate function turns an existing button into the passthrough switch.
 */
#include "src/rig/environment/EnvironmentPrefabs.h"

#include "src/rig/environment/TQXROcclusionTrigger.h"
#include "src/rig/environment/TQXRTogglePassthrough.h"
#include "src/rig/environment/VIVEPassthrough.h"
#include "src/rig/environment/VistriumFade.h"
#include "src/rig/environment/VistriumGrid.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/TriggerVolume.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/xr/CameraFeedManager.h"

#include <glm/gtc/quaternion.hpp>

#include <memory>

namespace {

using engine::SceneObject;
using engine::World;

constexpr double FADE_SECONDS = 1.0;
// Equal to twice ROOM_HALF, so a grid or a backdrop spans the whole 10 m room; change the two
// together.
constexpr float GRID_SIZE = 10.0f;
constexpr float ROOM_HALF = 5.0f;
// Two zones of this depth leave the middle of the room, z -2.5 to 2.5, outside both; there the
// areas stay as the last entered zone set them.
constexpr float ZONE_DEPTH = 2.5f;
constexpr float ZONE_HEIGHT = 0.4f;

// A square of `size` in the XY plane about the origin, facing -z.
std::shared_ptr<engine::render::Mesh> Square(const char* name, float size) {
    auto mesh = std::make_shared<engine::render::Mesh>();
    mesh->name = name;
    float half = size / 2.0f;
    mesh->positions = {
        {-half, -half, 0.0f}, {half, -half, 0.0f}, {half, half, 0.0f}, {-half, half, 0.0f}};
    mesh->uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way; reversing
    // one would turn that half to face +z.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    mesh->subMeshes.push_back({0, 6});
    // Comes after the positions are filled, since the bounds are worked out from them.
    mesh->RecalculateBounds();
    return mesh;
}

// Adds a child of `parent` that draws `mesh` with one material, enough for the single submesh
// Square makes. Callers reach the new object through the returned renderer's Owner().
engine::render::MeshRenderer& Surface(World& world, const char* name, SceneObject& parent,
                                      std::shared_ptr<engine::render::Mesh> mesh,
                                      std::shared_ptr<engine::render::Material> material) {
    SceneObject& object = world.CreateObject(name, &parent);
    object.AddComponent<engine::render::MeshFilter>().mesh = std::move(mesh);
    auto& renderer = object.AddComponent<engine::render::MeshRenderer>();
    renderer.materials = {std::move(material)};
    return renderer;
}

SceneObject& Grid(World& world, const char* name, SceneObject& parent, float height,
                  const std::shared_ptr<engine::render::Material>& material) {
    SceneObject& grid =
        Surface(world, name, parent, Square("GridSquare", GRID_SIZE), material).Owner();
    // Lying on the floor, just above it so the floor never hides it; its local z stays the
    // plane's normal, which the grid scale leaves at 1.
    grid.transform.localPosition = {0.0f, height, 0.0f};
    // A quarter turn about x carries the square's facing direction (0, 0, -1) to (0, 1, 0), so the
    // grid faces up.
    grid.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    return grid;
}

// Returns the object above the wall, so a zone that switches the area takes everything beneath it
// along. `z` places the wall; the area itself stays at its parent's origin.
SceneObject& Area(World& world, const char* name, SceneObject& parent, float z) {
    SceneObject& area = world.CreateObject(name, &parent);
    auto backdrop = std::make_shared<engine::render::Material>(std::string(name) + "Backdrop");
    SceneObject& wall =
        Surface(world, "Backdrop", area, Square("BackdropSquare", GRID_SIZE), backdrop).Owner();
    // As wide as the room and 3 m high, standing on the floor.
    wall.transform.localScale = {1.0f, 0.3f, 1.0f};
    // The square is centred on its origin, so its 3 m of height (10 × 0.3) must be raised by half
    // to reach from y 0 to 3.
    wall.transform.localPosition = {0.0f, 1.5f, z};
    return area;
}

// `z` is the centre of the zone's depth: 3.75 covers 2.5 to 5.
TQXROcclusionTrigger& Zone(World& world, const char* name, SceneObject& parent, float z) {
    SceneObject& zone = world.CreateObject(name, &parent);
    zone.transform.localPosition = {0.0f, ZONE_HEIGHT / 2.0f, z};
    auto& box = zone.AddComponent<engine::physics::BoxCollider>();
    box.isTrigger = true;
    box.SetSize({2.0f * ROOM_HALF, ZONE_HEIGHT, ZONE_DEPTH});
    // Only the player's capsule counts, so the floor and the walls it stands in are passed over
    // before their contacts are worked out.
    zone.AddComponent<engine::physics::TriggerVolume>().tagFilter =
        TQXROcclusionTrigger::PLAYER_TAG;
    // After the volume, whose enter event it listens to from its enable on.
    return zone.AddComponent<TQXROcclusionTrigger>();
}

}  // namespace

SceneObject& BuildVistriumEnvironment(World& world) {
    SceneObject& root = world.CreateObject("Environment");
    // Built switched off and switched on whole, so every component wakes with its references set.
    root.SetActive(false);

    SceneObject& environment = world.CreateObject("VistriumEnvironment", &root);
    auto& animator = environment.AddComponent<engine::ui::Animator>();
    // Faded out, the environment leaves the view to the real room behind it.
    animator.AddClip({"Fade Out", VistriumFade::FADE, true, FADE_SECONDS, 0.0f});
    animator.AddClip({"Fade In", VistriumFade::FADE, false, FADE_SECONDS, 1.0f});

    // Both grids start on this one material; VistriumGrid::SetGridScale later writes to each
    // renderer's own copy. The tiling of 1 matches the unscaled squares.
    auto gridMaterial = std::make_shared<engine::render::Material>("VistriumGrid");
    gridMaterial->SetVector(VistriumGrid::TILING, {1.0f, 1.0f, 0.0f, 0.0f});
    auto& grid = root.AddComponent<VistriumGrid>();
    grid.Grid1 = &Grid(world, "Grid1", environment, 0.001f, gridMaterial);
    // A millimetre above Grid1, so the two overlapping squares do not share one depth and flicker.
    grid.Grid2 = &Grid(world, "Grid2", environment, 0.002f, gridMaterial);

    SceneObject& north = Area(world, "NorthArea", environment, ROOM_HALF - 0.01f);
    SceneObject& south = Area(world, "SouthArea", environment, -ROOM_HALF + 0.01f);

    SceneObject& feed = world.CreateObject("CameraFeed", &root);
    auto& feedManager = feed.AddComponent<engine::xr::CameraFeedManager>();
    // Switched off before the root comes on, so the feed does not start with the rest of the
    // environment.
    feedManager.SetEnabled(false);
    auto& fade = root.AddComponent<VistriumFade>();
    fade.vistriumEnvironment = &animator;
    fade.cameraManager = &feedManager;

    SceneObject& zones = world.CreateObject("OcclusionZones", &root);
    // 5 - 2.5 / 2 = 3.75, which puts each zone's outer face exactly on the room's end.
    const float zoneCentre = ROOM_HALF - ZONE_DEPTH / 2.0f;
    TQXROcclusionTrigger& northZone = Zone(world, "NorthZone", zones, zoneCentre);
    // The two zones mirror each other. Neither area is switched off here, so both stay as built
    // until the player first enters a zone.
    northZone.enableAreas = {&north};
    northZone.disableAreas = {&south};
    TQXROcclusionTrigger& southZone = Zone(world, "SouthZone", zones, -zoneCentre);
    southZone.enableAreas = {&south};
    southZone.disableAreas = {&north};
    root.SetActive(true);

    // Created outside the root, so switching the environment off leaves the passthrough object
    // alone.
    world.CreateObject("Passthrough").AddComponent<VIVEPassthrough>();
    return root;
}

// Call it once per button: a second call adds another listener, and one click would then toggle
// twice and end where it began.
void MakePassthroughSwitch(SceneObject& control) {
    auto* button = control.GetComponent<engine::ui::Button>();
    if (!button) {
        engine::log::Warning("The passthrough switch " + control.Path() + " is not a button");
        return;
    }
    // Held as a handle because the button can outlive the component; a click then does nothing.
    engine::Handle<TQXRTogglePassthrough> toggle = &control.AddComponent<TQXRTogglePassthrough>();
    button->onClick.AddListener(
        [toggle] {
            if (toggle) toggle->TogglePassthrough();
        },
        engine::ListenerKind::Persistent);
}
