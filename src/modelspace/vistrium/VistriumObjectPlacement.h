#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <string>

class HighlightObject;

// Puts a full-size model down on the floor by hand: the model turns into an untouchable ghost
// 4 m further along z, follows the right controller's ray wherever the ray meets the ground,
// and a press of `selectAction` puts it down there and publishes its pose. The ray casts
// against the ground only while placing; the ray's and the curve caster's masks are saved when
// placing starts and given back however it ends (put down, ended, or the model switched off or
// deleted), keeping the layers that someone else (the ZidoVozo mode) switched meanwhile.
class VistriumObjectPlacement : public engine::Component {
public:
    static constexpr float PLACEMENT_DEPTH = 4.0f;
    static constexpr const char* GROUND_LAYER = "Ground";

    // The rig's action whose press puts the model down; taken from the scene's input action
    // manager by `selectActionName` when not set.
    engine::xr::InputActionReferencePtr selectAction;
    std::string selectActionName;
    // The curve caster's mask when placing began.
    unsigned originalMask = 0;
    engine::Handle<engine::xr::XRRayInteractor> rayInteractor;
    // The curve caster of the right hand: the far cast of its near-far interactor.
    engine::Handle<engine::xr::NearFarInteractor> lineVisual;
    bool isPlacing = false;
    unsigned groundLayerMask = 0;
    engine::Handle<HighlightObject> highlight;
    // The right-hand controller; none until the rig is in the scene.
    engine::Handle<engine::SceneObject> controller;

    // The model was just set to full size: ghost it on the floor 4 m further on and follow the
    // ray. Nothing while already placing.
    void ManuallyPlaceScaledModel();
    // Puts the model down where it is and publishes its pose; nothing (and placing goes on) on
    // an object that is not one of Vistrium's.
    void PlaceObject();
    // Ends placing where the model is, without publishing: materials, colliders and masks back.
    void EndPlacementMode();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    // Finds the right controller, its ray and curve caster and the select action; false while
    // the scene has no right controller yet.
    bool FindRig();
    void SaveMasks();
    void RestoreMasks();
    bool SelectPressed() const;

    // The ray's own mask when placing began.
    unsigned originalRayMask = 0;
    bool rayMaskSaved = false;
    bool curveMaskSaved = false;
    bool selectWasPressed = false;
};
