#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/physics/Forward.h"
#include "engine/render/Bounds.h"
#include "engine/render/Forward.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

// A model wrapper's outline while a hand hovers over it (never while it is grabbed), and its ghost
// look while it is being placed by hand.
class HighlightObject : public engine::Component {
public:
    std::string ghostMaterialName = "GhostMaterial";
    std::shared_ptr<engine::render::Material> ghostMat;
    bool AreMaterialsHighlighted = false;
    bool CanShowRotationHighlight = false;
    bool CanStayHighlighted = false;
    bool IsGrabbed = false;
    // What SpawnAtBottom made, and the template it makes it from (none in the wrapper template).
    engine::Handle<engine::SceneObject> spawnedObj;
    std::string objectToSpawn;
    engine::Handle<engine::xr::MeshOutline> outline;

    // Outline on or off; never on while grabbed.
    void ActivateHighlight(bool state);
    void PreventHighlightOnGrab();
    void ResetGrabHighlight() { IsGrabbed = false; }
    void KeepHighlighted(bool state) { CanStayHighlighted = state; }

    // Every material slot shows the ghost material and nothing can be hit, until restored.
    void ChangeMaterialToGhost();
    // Each renderer gets back the material list it had when ghosting began.
    void RestoreOriginalMaterial();

    // The union of the world bounds of the renderers on `obj` and its active descendants; zero
    // when there is none.
    static engine::render::Bounds GetObjectBounds(const engine::SceneObject& obj);
    // The middle of that union's bottom face.
    static glm::vec3 GetBottomPosition(const engine::SceneObject& obj);

    // Kept for the template's events: the outline effect stands in for a highlight material, and
    // a knob's turn shows no highlight of its own, so these do nothing.
    void AddHighlightMaterialRecursively(engine::SceneObject& parent) { (void)parent; }
    void RemoveHighlightMaterialRecursively(engine::SceneObject& parent) { (void)parent; }
    void ShowRotationHighlight() {}
    void HideRotationHighlight() {}

    // Makes `objectToSpawn` under the wrapper's first child, unturned, its bounds centred on
    // that child's position and raised 2 cm; nothing without a template or a child.
    void SpawnAtBottom();

protected:
    void Start() override;

private:
    struct SavedMaterials {
        engine::Handle<engine::render::Renderer> renderer;
        std::vector<std::shared_ptr<engine::render::Material>> materials;
    };
    // Taken when ghosting begins, so a renderer gets back exactly its own list.
    std::vector<SavedMaterials> originalMaterials;
    std::vector<engine::Handle<engine::physics::Collider>> disabledColliders;
    bool ghosted = false;
};
