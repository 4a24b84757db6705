#pragma once

#include "engine/core/Forward.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Named factories of scene objects: the panel templates and other prefabs of the app's
// resources ("Prefabs/UI_ORVEL_Hub"). Copying a template under a parent calls its factory; a
// prefab registered as copied is built once per world, outside the scene and never awake, and
// each copy is a SceneObject::Clone of that one, given its listeners by `wire`.
class Prefabs {
public:
    using Factory = std::function<SceneObject&(World& world, SceneObject* parent)>;
    using Wiring = std::function<void(SceneObject& copy)>;

    static void Register(std::string name, Factory factory);
    // `factory` builds the template without listeners: they would lead to the template.
    static void RegisterCopied(std::string name, Factory factory, Wiring wire);
    static bool Has(std::string_view name);
    // A new copy of the named template under `parent`, or none when no template has that name.
    static SceneObject* Instantiate(World& world, std::string_view name,
                                    SceneObject* parent = nullptr);
    static std::vector<std::string> Names();
};

}  // namespace engine
