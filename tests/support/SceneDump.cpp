/*
 * Turns a headset's printed output into JSON and searches the object trees in it. The output is
 * split by line into trace lines and labelled dumps, and the lookups then walk "objects" and the
 * nested "children". Some lookups return pointers or references into the caller's JSON, which must
 * outlive them, while others return copies.
 */
#include "tests/support/SceneDump.h"

#include <functional>
#include <sstream>

namespace test_support {

using nlohmann::json;

constexpr const char* TRACE_LINE = "{\"trace\":";

// A label stays in force until the next plain line, so a second dump under it replaces the first,
// and a dump before any label is stored under "".
std::map<std::string, json> DumpsByLabel(const std::string& output) {
    std::map<std::string, json> dumps;
    std::istringstream lines(output);
    std::string line;
    std::string label;
    while (std::getline(lines, line)) {
        // Trace lines also begin with '{', so they must be skipped before the test for a dump.
        if (line.starts_with(TRACE_LINE)) continue;
        if (!line.empty() && line.front() == '{') {
            dumps[label] = json::parse(line);
        } else {
            label = line;
        }
    }
    return dumps;
}

std::vector<json> Traces(const std::string& output, const std::string& path) {
    std::vector<json> traces;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(TRACE_LINE)) continue;
        json trace = json::parse(line);
        if (trace["trace"] == path) traces.push_back(std::move(trace));
    }
    return traces;
}

const json* ObjectAt(const json& dump, const std::string& path) {
    static const json none = json::array();
    const json* level = &dump["objects"];
    const json* found = nullptr;
    std::istringstream names(path);
    std::string name;
    while (std::getline(names, name, '/')) {
        // Cleared at each level so that a missing name ends in null: for "A/B" without a B the
        // result is null, not A.
        found = nullptr;
        for (const json& object : *level) {
            if (object["name"] == name) found = &object;
        }
        if (!found) return nullptr;
        level = found->contains("children") ? &(*found)["children"] : &none;
    }
    return found;
}

const json& ComponentOf(const json* object, const std::string& type) {
    // Static, so that the returned reference stays valid after the call.
    static const json none;
    // A dump leaves out an object's empty list of components.
    if (!object || !object->contains("components")) return none;
    for (const json& component : (*object)["components"]) {
        if (component["type"] == type) return component;
    }
    return none;
}

std::vector<json> ObjectsNamed(const json& dumpOrObject, const std::string& name) {
    std::vector<json> found;
    std::function<void(const json&)> visit = [&](const json& object) {
        // The walk goes on below a match, so nested objects of the same name are listed too, the
        // outer one first.
        if (object.value("name", "") == name) found.push_back(object);
        for (const json& child : object.value("children", json::array())) visit(child);
    };
    if (dumpOrObject.contains("objects")) {
        for (const json& object : dumpOrObject["objects"]) visit(object);
    } else {
        visit(dumpOrObject);
    }
    return found;
}

json ComponentUnder(const json& object, const std::string& type) {
    for (const json& component : object.value("components", json::array()))
        if (component.value("type", "") == type) return component;
    // value() hands back a copy of the children, so the result has to be returned by value; a
    // pointer into that copy would dangle.
    for (const json& child : object.value("children", json::array())) {
        json found = ComponentUnder(child, type);
        if (!found.is_null()) return found;
    }
    return nullptr;
}

const json* FirstWithComponents(const json& objects, const std::string& name) {
    for (const auto& object : objects) {
        // An object of the right name without components is passed over, but its children are
        // still searched.
        if (object["name"] == name && object.contains("components")) return &object;
        if (object.contains("children")) {
            if (const json* found = FirstWithComponents(object["children"], name)) return found;
        }
    }
    return nullptr;
}

glm::vec3 VectorOf(const json& value) {
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

}  // namespace test_support
