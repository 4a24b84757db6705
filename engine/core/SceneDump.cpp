/*
 * Turns the live scene into a JSON tree. A scene dump writes the frame's values first, then walks
 * the roots, and each object's dump calls itself for the children, so the JSON nests as the
 * hierarchy does. The registered sections run last, afresh on each dump; one named like a built-in
 * key, such as "objects", replaces that key's value.
 */
#include "engine/core/SceneDump.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <map>

namespace engine {
namespace {

// Main thread only, as the dumps are.
std::map<std::string, std::function<nlohmann::json()>>& Sections() {
    // Made on the first call, so that a section can be set even while other files' statics are
    // still being initialized.
    static std::map<std::string, std::function<nlohmann::json()>> sections;
    return sections;
}

nlohmann::json Vector(const glm::vec3& value) {
    return {value.x, value.y, value.z};
}

}  // namespace

nlohmann::json DumpObject(const SceneObject& object) {
    nlohmann::json dump;
    dump["name"] = object.name;
    dump["active"] = object.ActiveSelf();
    dump["activeInHierarchy"] = object.ActiveInHierarchy();
    // A key left out means the default: no "tag" is "Untagged", no "layer" is 0, no "localScale"
    // is 1 on each axis.
    if (object.tag != "Untagged") dump["tag"] = object.tag;
    if (object.layer != 0) dump["layer"] = object.layer;
    dump["position"] = Vector(object.transform.Position());
    // World rotation as x, y, z, w, like the room's wire; only for an object that is turned.
    if (glm::quat rotation = object.transform.Rotation(); rotation != glm::quat(1, 0, 0, 0)) {
        dump["rotation"] = {rotation.x, rotation.y, rotation.z, rotation.w};
    }
    if (object.transform.localScale != glm::vec3(1.0f)) {
        dump["localScale"] = Vector(object.transform.localScale);
    }
    nlohmann::json components = nlohmann::json::array();
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        nlohmann::json entry;
        entry["type"] = component->TypeName();
        entry["enabled"] = component->Enabled();
        // Comes after the two common keys, so a component that writes "type" or "enabled" itself
        // has the last word.
        component->DescribeState(entry);
        components.push_back(std::move(entry));
    }
    if (!components.empty()) dump["components"] = std::move(components);
    nlohmann::json children = nlohmann::json::array();
    for (const SceneObject* child : object.Children()) children.push_back(DumpObject(*child));
    if (!children.empty()) dump["children"] = std::move(children);
    return dump;
}

nlohmann::json DumpScene(const World& world) {
    nlohmann::json dump;
    const SceneInfo& scene = world.ActiveScene();
    dump["scene"] = {{"name", scene.name}, {"buildIndex", scene.buildIndex}};
    dump["frame"] = world.Time().frameCount;
    dump["time"] = world.Time().time;
    dump["deltaTime"] = world.Time().deltaTime;
    nlohmann::json objects = nlohmann::json::array();
    for (const SceneObject* root : world.Roots()) objects.push_back(DumpObject(*root));
    dump["objects"] = std::move(objects);
    for (const auto& [name, describe] : Sections()) dump[name] = describe();
    return dump;
}

void SetDumpSection(const std::string& name, std::function<nlohmann::json()> describe) {
    // An empty function must not be stored: calling it in DumpScene would throw
    // std::bad_function_call.
    if (describe) {
        Sections()[name] = std::move(describe);
    } else {
        Sections().erase(name);
    }
}

}  // namespace engine
