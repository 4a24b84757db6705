#pragma once

namespace engine {
class World;
}

// Builds the sign-in scene (build index 0) into the world.
void BuildSignInScene(engine::World& world);
