#pragma once

#include "engine/core/Forward.h"

// The ZidoVozo mode's scene content.
//
// The classification overlay, under the main camera (hidden until the mode is on):
//   ClassificationOverlay      Canvas 0.5 m ahead of the eyes, nothing on it takes rays
//     Banner                   Image with the Text "ZidoVozo"
engine::SceneObject& BuildClassificationOverlay(engine::World& world, engine::SceneObject& camera);

// The KZN area's transport destination, "KZN" at (3, 0, 3) facing -z. Build it before any other
// transport destination: the KZN button goes to the first one.
engine::SceneObject& BuildKZNDestination(engine::World& world);
