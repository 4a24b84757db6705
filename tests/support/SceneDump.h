#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace test_support {

// Reading the scene dumps a headset prints (the scenario command "dump": one JSON line of
// {"objects": [{"name", "components": [{"type", ...}], "children": [...]}, ...]}).

// The dumps of a run's output by the line echoed before each ("echo NAME" then "dump").
std::map<std::string, nlohmann::json> DumpsByLabel(const std::string& output);

// The lines that "trace PATH" printed for `path`, one a frame in the frames' order:
// {"trace", "frame", "time", "deltaTime", "object": the object without its children}.
std::vector<nlohmann::json> Traces(const std::string& output, const std::string& path);

// The object at a '/'-separated path of names from the dump's roots, or null. Where siblings
// share a name, the last of them counts.
const nlohmann::json* ObjectAt(const nlohmann::json& dump, const std::string& path);

// The component of `type` on a dumped object; a null value when the object is null or has none.
const nlohmann::json& ComponentOf(const nlohmann::json* object, const std::string& type);

// Every object called `name` in a dump, or under a dumped object, at any depth.
std::vector<nlohmann::json> ObjectsNamed(const nlohmann::json& dumpOrObject,
                                         const std::string& name);

// The first component of `type` on a dumped object or on any object under it (depth first); a
// null value when there is none.
nlohmann::json ComponentUnder(const nlohmann::json& object, const std::string& type);

// The first object called `name` that has components, depth first through a list of dumped
// objects (a dump's "objects" or an object's "children"), or null.
const nlohmann::json* FirstWithComponents(const nlohmann::json& objects, const std::string& name);

// A dumped vector: [x, y, z].
glm::vec3 VectorOf(const nlohmann::json& value);

}  // namespace test_support
