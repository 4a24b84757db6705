#pragma once

#include "engine/core/Forward.h"

class UI_VistriumAnimations;

// The animation panel's templates: "Prefabs/UI_VistriumAnimations", the panel (its body
// "AnimationGroup" hidden until configured: the loop faces "Loop/LoopOff" and "Loop/LoopOn", the
// cycle faces "Cycle/CycleOff" and "Cycle/CycleOn", each swapping itself for the other on click,
// and the clip-row template "Tracks/AnimationTrack"), and "Prefabs/UI_VistriumAnimationTrack",
// one clip row (a toggle with its "Label", "Checkmark" and the "Disabled" overlay). Registering
// twice is harmless.
void RegisterAnimationPanelPrefabs();

// A new animation panel under `parent`, as the template makes it.
UI_VistriumAnimations& BuildAnimationPanel(engine::World& world, engine::SceneObject* parent);
