#pragma once

#include "engine/core/Forward.h"

// The environment of the shared scene, as scene content, and its passthrough:
//
// Environment                  VistriumFade, VistriumGrid
//   VistriumEnvironment        Animator: "Fade" true plays "Fade Out", false "Fade In"
//     Grid1, Grid2             the floor grids: MeshRenderer, material "VistriumGrid" with the
//                              vector "_Albedo_Tiling" (1, 1, 0, 0)
//     NorthArea, SouthArea     the backdrops at the room's north and south ends
//   CameraFeed                 CameraFeedManager, off until VistriumFade.setAR
//   OcclusionZones             low trigger volumes at floor level, out of the way of gaze
//     NorthZone                z 2.5 to 5: shows NorthArea, hides SouthArea
//     SouthZone                z -5 to -2.5: shows SouthArea, hides NorthArea
// Passthrough                  VIVEPassthrough: the underlay from its first frame on
engine::SceneObject& BuildVistriumEnvironment(engine::World& world);

// Makes `control` (a button) the passthrough switch: it carries TQXRTogglePassthrough, which
// shows it only where passthrough is allowed, and a click toggles passthrough.
void MakePassthroughSwitch(engine::SceneObject& control);
