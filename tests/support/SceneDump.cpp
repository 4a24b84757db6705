/*
 * Turns the printed output of a run into JSON scene dumps and looks things up in them. A caller
 * splits the output by label, walks one dump to an object, then picks a component; results can
 * point into the dump, so it must outlive them.
 */
#include "tests/support/SceneDump.h"

#include <sstream>

namespace test_support {

using nlohmann::json;

std::map<std::string, json> DumpsByLabel(const std::string& output) {
    std::map<std::string, json> dumps;
    std::istringstream lines(output);
    std::string line;
    std::string label;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '{') {
            // A second dump under the same label replaces the first; malformed JSON throws.
            dumps[label] = json::parse(line);
        } else {
            label = line;
        }
    }
    return dumps;
}

const json* ObjectAt(const json& dump, const std::string& path) {
    static const json none = json::array();
    const json* level = &dump["objects"];
    const json* found = nullptr;
    std::istringstream names(path);
    std::string name;
    while (std::getline(names, name, '/')) {
        // Reset at each level, or a missing child would yield its parent.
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
    static const json none;
    if (!object) return none;
    for (const json& component : (*object)["components"]) {
        if (component["type"] == type) return component;
    }
    return none;
}

}  // namespace test_support
