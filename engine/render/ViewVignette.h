#pragma once

#include "engine/core/Component.h"

namespace engine::render {

// Darkens the view of the camera it lies under towards the picture's edges, as a comfort
// vignette does, as far as the animators' fades (ui::Animator::Opacity) on its object and above
// take it: 0 leaves the view as it is, 1 is the full darkening. A pass over the finished view, not
// a canvas, so that nothing else under the camera mistakes it for one.
class ViewVignette : public Component {};

}  // namespace engine::render
