/*
 * Writes the object's plain data into a JSON state, the type as its number (VIDEO as 1) and each
 * vector as three numbers.
 */
#include "src/modelspace/objects/VistriumObject.h"

#include <nlohmann/json.hpp>

void VistriumObject::DescribeState(nlohmann::json& state) const {
    state["objectName"] = ObjectName;
    state["sceneObjectType"] = static_cast<std::int32_t>(SceneObjectType);
    state["objectVolume"] = {ObjectVolume.x, ObjectVolume.y, ObjectVolume.z};
    state["objectScale"] = {ObjectScale.x, ObjectScale.y, ObjectScale.z};
    state["pedestalIsHidden"] = PedestalIsHidden;
}
