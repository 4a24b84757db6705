#pragma once

#include "engine/core/Forward.h"

// The pop-out windows' canvases take pointer events through the main camera.
namespace WindowCamera {
// Sets the main camera as the event camera of the canvas on `canvas`, when both exist.
void UseMainCamera(engine::SceneObject* canvas);
}  // namespace WindowCamera
