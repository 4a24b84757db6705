/*
 * Builds the scene objects and the material that Vistrium models are shown with.
 * RegisterVistriumPrefabs hands the wrapper and pedestal builders to the prefab registry as
 * functions, while BuildLoadingPanel and FindVistriumMaterial give their result straight to the
 * caller. In a wrapper, the hover and select events of the knob and the grab interactable drive
 * the highlight and tracking components on the same root, so all of these must exist before the
 * listeners are added.
 */
#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRTrackObject.h"
#include "src/modelspace/vistrium/TQXRVistriumLoading.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumWrapper.h"
#include "src/modelspace/vistrium/VistriumModelPlacement.h"
#include "src/modelspace/vistrium/VistriumObjectPlacement.h"

#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/xr/MeshOutline.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <memory>

namespace {

using engine::SceneObject;
using engine::World;

constexpr float PEDESTAL_WIDTH = 0.5f;
// The right trigger puts a model down: the grip would grab, the stick aims the ray.
constexpr const char* PLACE_ACTION = "Right/Trigger";

// A box from (-w/2, 0, -w/2) to (w/2, h, w/2).
std::shared_ptr<engine::render::Mesh> ColumnMesh(float width, float height) {
    auto mesh = std::make_shared<engine::render::Mesh>();
    mesh->name = "PedestalColumn";
    float half = width / 2.0f;
    // The bits of the corner number pick the side: bit 0 for x, bit 1 for y, bit 2 for z. With a
    // width of 0.5, corner 5 (binary 101) is (0.25, 0, 0.25). The index list below relies on this
    // numbering.
    for (int corner = 0; corner < 8; ++corner) {
        mesh->positions.push_back(
            {corner & 1 ? half : -half, corner & 2 ? height : 0.0f, corner & 4 ? half : -half});
    }
    // Counter-clockwise seen from outside, as front faces wind.
    mesh->indices = {0, 3, 1, 0, 2, 3, 4, 7, 6, 4, 5, 7, 0, 5, 4, 0, 1, 5,
                     2, 7, 3, 2, 6, 7, 0, 6, 2, 0, 4, 6, 1, 7, 5, 1, 3, 7};
    // Comes after the indices are filled, because it takes their count: one submesh over all 36,
    // three for each of the twelve triangles.
    mesh->subMeshes.push_back({0, static_cast<std::uint32_t>(mesh->indices.size())});
    mesh->RecalculateBounds();
    return mesh;
}

// Inactive, so that its components wake when the reveal first shows it on its slot.
SceneObject& BuildWrapper(World& world, SceneObject* parent) {
    SceneObject& root = world.CreateObject("VistriumWrapper", parent);
    root.SetActive(false);
    auto& holder = root.AddComponent<TQXRVistriumWrapper>();
    auto& knob = root.AddComponent<engine::xr::XRKnob>();
    auto& grab = root.AddComponent<engine::xr::XRGrabInteractable>();
    // The holder gets pointers to its sibling components here, so code that has the wrapper need
    // not search the root for them.
    holder.knob = &knob;
    holder.grabInteractable = &grab;
    holder.grabTransformer = &root.AddComponent<engine::xr::XRGeneralGrabTransformer>();
    // A hovered model stands out in the interface's highlight cyan, 3 pixels wide.
    auto& outline = root.AddComponent<engine::xr::MeshOutline>();
    outline.color = {0.0f, 0.73f, 0.79f, 1.0f};
    outline.width = 3.0f;
    // Off from the start, so that a new wrapper shows no outline before anything hovers over it.
    outline.SetEnabled(false);
    // Handles rather than references, because the listeners below keep copies of them; each
    // listener tests its handle before use, in case the component is gone by then.
    engine::Handle<HighlightObject> highlight = &root.AddComponent<HighlightObject>();
    engine::Handle<TQXRTrackObject> track = &root.AddComponent<TQXRTrackObject>();
    // VistriumObjectPlacement looks this name up in the scene's input action assets when it has no
    // select action yet. If nothing matches, no press is ever seen and a ghosted model keeps
    // following the ray.
    root.AddComponent<VistriumObjectPlacement>().selectActionName = PLACE_ACTION;

    using Args = const engine::xr::InteractionEventArgs&;
    // The casts give both pointers one type, which the braced list needs. Hovering or selecting
    // through either the knob or the grab has the same effect; a select by either one starts
    // tracking.
    for (engine::xr::XRBaseInteractable* interactable :
         {static_cast<engine::xr::XRBaseInteractable*>(&knob),
          static_cast<engine::xr::XRBaseInteractable*>(&grab)}) {
        interactable->hoverEntered.AddListener([highlight](Args) {
            if (highlight) highlight->ActivateHighlight(true);
        });
        interactable->hoverExited.AddListener([highlight](Args) {
            if (highlight) highlight->ActivateHighlight(false);
        });
        interactable->selectEntered.AddListener([track](Args) {
            if (track) track->StartObjectTracking();
        });
    }
    // Added to the grab alone: turning the knob leaves the highlight as hovering set it, while a
    // grab holds it back until the release resets it.
    grab.selectEntered.AddListener([highlight](Args) {
        if (highlight) highlight->PreventHighlightOnGrab();
    });
    grab.selectExited.AddListener([highlight](Args) {
        if (highlight) highlight->ResetGrabHighlight();
    });
    return root;
}

// The column is a child of the root, with its foot at the root's origin, so placing the root at
// floor height stands the pedestal on the floor with its top at TABLETOP_HEIGHT.
SceneObject& BuildPedestal(World& world, SceneObject* parent) {
    SceneObject& root = world.CreateObject("Vistrium_Pedestal", parent);
    root.AddComponent<engine::ui::Animator>();
    SceneObject& column = world.CreateObject("Column", &root);
    column.AddComponent<engine::render::MeshFilter>().mesh =
        ColumnMesh(PEDESTAL_WIDTH, VistriumModelPlacement::TABLETOP_HEIGHT);
    column.AddComponent<engine::render::MeshRenderer>();
    return root;
}

// Makes a button with its label on a child object and switches the whole notice off. The reference
// points to a component of an object created in the world, so it is good only as long as that
// object exists.
engine::ui::Button& Notice(World& world, const char* name, SceneObject& parent, const char* label) {
    SceneObject& object = world.CreateObject(name, &parent);
    auto& button = object.AddComponent<engine::ui::Button>();
    world.CreateObject("Text", &object).AddComponent<engine::ui::Text>().text = label;
    object.SetActive(false);
    return button;
}

}  // namespace

// Matches the path exactly and gives null for any other. The material is made on the first call
// and the same pointer is returned from then on, so a change to it shows on everything that uses
// it.
std::shared_ptr<engine::render::Material> FindVistriumMaterial(std::string_view path) {
    if (path != "Materials/GhostMaterial") return nullptr;
    // Shared by every ghosted renderer: a pale, see-through blue.
    static const auto ghost = [] {
        auto material = std::make_shared<engine::render::Material>("GhostMaterial");
        material->baseColor = {0.55f, 0.75f, 1.0f, 0.35f};
        // The alpha of 0.35 above only lets the background through when the material blends.
        material->alphaMode = engine::render::AlphaMode::Blend;
        material->doubleSided = true;
        return material;
    }();
    return ghost;
}

// Can be called more than once: a name that is already registered keeps its builder, even if that
// builder came from elsewhere.
void RegisterVistriumPrefabs() {
    if (!engine::Prefabs::Has(TQXRVistriumManager::WRAPPER_TEMPLATE)) {
        engine::Prefabs::Register(TQXRVistriumManager::WRAPPER_TEMPLATE, BuildWrapper);
    }
    if (!engine::Prefabs::Has(TQXRVistriumManager::PEDESTAL_TEMPLATE)) {
        engine::Prefabs::Register(TQXRVistriumManager::PEDESTAL_TEMPLATE, BuildPedestal);
    }
}

// The notices are switched off separately from the panel, so showing the panel brings up only the
// loading text, and each notice has to be switched on by itself.
SceneObject& BuildLoadingPanel(World& world, SceneObject* parent) {
    SceneObject& panel = world.CreateObject("VistriumLoading", parent);
    auto& loading = panel.AddComponent<TQXRVistriumLoading>();
    world.CreateObject("Text", &panel).AddComponent<engine::ui::Text>().text = "Loading model...";
    loading.importError = &Notice(world, "ImportError", panel, "The model could not be loaded");
    loading.maxObjects = &Notice(world, "MaxObjects", panel, "No room left for another model");
    panel.SetActive(false);
    return panel;
}
