#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <string>

// One level of a course: the modules it shows and its number.
class UI_CourseLevel : public engine::Component {
public:
    engine::Handle<engine::SceneObject> levelModules;
    std::string levelNumber;
};
