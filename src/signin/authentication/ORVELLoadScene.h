#pragma once

#include "engine/core/Component.h"

#include <cstdint>

// Loads a scene by build index; bound to a button (the welcome screen's continue).
class ORVELLoadScene : public engine::Component {
public:
    // The build index to load; -1 means the scene after the active one.
    std::int32_t sceneIndex = -1;

    // Loads `sceneIndex` in place of the current scenes (-1 becomes the active index + 1 first).
    void LoadScene();
};
