#pragma once

namespace engine {
class World;
}

// The shared scene "Scene_Vistrium": the realtime room every headset of the environment joins,
// Vistrium's manager with its spawn record, the table, the loading panel, the import dialog and
// the outliner, and a head for the panels to face.
void BuildSharedScene(engine::World& world);
