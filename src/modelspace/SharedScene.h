#pragma once

#include "engine/core/Forward.h"

// The shared scene "Scene_Vistrium": the realtime room every headset of the environment joins,
// Vistrium's manager with its spawn record, the table, the loading panel, the import dialog and
// the outliner, and the player rig in a walled room.
void BuildSharedScene(engine::World& world);
