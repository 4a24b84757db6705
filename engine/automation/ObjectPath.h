#pragma once

#include "engine/core/Forward.h"

#include <string_view>
#include <vector>

namespace engine::automation {

// Objects as the scenario commands name them. "Canvas/Ok" is every object named Ok whose parent is
// named Canvas, at any depth, in the scene's order. A name may end in an index from 0: in
// "Avatar[1]/Head" the second of the objects that "Avatar" reaches is taken, then its child Head.
// Objects on their way out (destroyed this frame) are never found.
class ObjectPath {
public:
    // Whether inactive objects are found, and so counted by an index.
    enum class Reach { Active, Any };

    // Every object at `path`, in the scene's order.
    static std::vector<SceneObject*> FindAll(const World& world, std::string_view path,
                                             Reach reach);
    // The first of them; none when there is none.
    static SceneObject* Find(const World& world, std::string_view path, Reach reach);
};

}  // namespace engine::automation
