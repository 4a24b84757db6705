#pragma once

#include "engine/core/Component.h"

#include <string>

// A button action that loads another scene in place of the current one.
class UI_LoadScene : public engine::Component {
public:
    // An unknown scene name is logged and changes nothing.
    void LoadNewScene(const std::string& sceneName);
};
