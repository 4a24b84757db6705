#pragma once

#include "engine/core/Component.h"

// Marks a teleport target of the scene.
class ORVELTeleportAnchor : public engine::Component {};
