#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

#include <memory>

class ORVELControllerManager;
class ORVELPlayerManager;
class ORVELVignette;

// The player rig of a scene and what its parts are called:
//
//   PlayerRig                (ORVELPlayerManager, CharacterController)
//     XRRig                  (XROrigin)
//       CameraOffset
//         MainCamera         (Camera, head pose, gaze)
//           Vignette         (ORVELVignette and its fade animator)
//       LeftController       (hand pose, ORVELControllerManager)
//         NearFarInteractor, TeleportInteractor
//       RightController      (the same)
//     Locomotion             (teleport, move, turn and snap-turn providers)
//     InputActions           (InputActionManager, last in the update order)
//
// The left stick walks (smooth movement), the right stick aims teleports and snap-turns; grip
// grabs, trigger presses interface controls; a hovered scroll view scrolls with the stick.
struct PlayerRigParts {
    engine::Handle<engine::SceneObject> rig;
    engine::Handle<ORVELPlayerManager> playerManager;
    engine::Handle<engine::xr::XROrigin> origin;
    engine::Handle<engine::xr::Camera> camera;
    engine::Handle<ORVELVignette> vignette;
    engine::Handle<engine::xr::LocomotionMediator> locomotion;
    engine::Handle<ORVELControllerManager> leftManager;
    engine::Handle<ORVELControllerManager> rightManager;
    std::shared_ptr<engine::xr::InputActionAsset> actions;
};

struct PlayerRigOptions {
    bool leftSmoothMotion = true;
    bool rightSmoothMotion = false;
    bool smoothTurn = false;
};

// Builds the rig at the world's origin. Build it before the scene's other objects: its pose
// drivers then run first in each frame.
PlayerRigParts BuildPlayerRig(engine::World& world, const PlayerRigOptions& options = {});

// A floor to stand and teleport on (20 m square, top at height 0, layer "Ground") walled in at
// 5 m on each side, for scenes without an environment of their own, with a few markers to try
// the rig on: "TransportSign" (its button transports the user to "TransportOutput" at
// (-3, 0, -3), facing +x), "TeleportAnchor" at (3, 0, -3) and "GazeTarget", whose dwell logs
// "The gaze target was activated".
engine::SceneObject& BuildRigRoom(engine::World& world, const PlayerRigParts& rig);
