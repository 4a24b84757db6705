#pragma once

#include "engine/core/Forward.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Named factories of scene objects: the panel templates and other prefabs of the app's
// resources ("Prefabs/UI_ORVEL_Hub"). Copying a template under a parent calls its factory.
class Prefabs {
public:
    using Factory = std::function<SceneObject&(World& world, SceneObject* parent)>;

    static void Register(std::string name, Factory factory);
    static bool Has(std::string_view name);
    // A new copy of the named template under `parent`, or none when no template has that name.
    static SceneObject* Instantiate(World& world, std::string_view name,
                                    SceneObject* parent = nullptr);
    static std::vector<std::string> Names();
};

}  // namespace engine
