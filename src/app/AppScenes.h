#pragma once

#include "engine/core/Forward.h"

// Registers the app's scenes with the world: the sign-in scene at build index 0 and the shared
// scene "Scene_Vistrium" at build index 2, and the developer scene "Scene_TestHandoff" (the
// handoff test harness) at build index 3.
void RegisterAppScenes(engine::World& world);

inline constexpr int SIGN_IN_SCENE = 0;
inline constexpr int SHARED_SCENE = 2;
inline constexpr int TEST_HANDOFF_SCENE = 3;
