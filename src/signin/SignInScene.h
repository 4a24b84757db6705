#pragma once

#include "engine/core/Forward.h"

// Builds the sign-in scene (build index 0) into the world.
void BuildSignInScene(engine::World& world);
