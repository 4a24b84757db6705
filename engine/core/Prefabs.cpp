/*
 * Maps names to factory functions in one registry shared by the whole process; instantiating looks
 * the name up and runs its factory.
 */
#include "engine/core/Prefabs.h"

#include "engine/core/SceneObject.h"

#include <map>

namespace engine {
namespace {

std::map<std::string, Prefabs::Factory, std::less<>>& Registry() {
    // The transparent comparator lets a string_view be looked up without building a string.
    static std::map<std::string, Prefabs::Factory, std::less<>> registry;
    return registry;
}

}  // namespace

void Prefabs::Register(std::string name, Factory factory) {
    // Registering a name again replaces its earlier factory.
    Registry()[std::move(name)] = std::move(factory);
}

bool Prefabs::Has(std::string_view name) {
    return Registry().find(name) != Registry().end();
}

SceneObject* Prefabs::Instantiate(World& world, std::string_view name, SceneObject* parent) {
    auto found = Registry().find(name);
    if (found == Registry().end()) return nullptr;
    return &found->second(world, parent);
}

std::vector<std::string> Prefabs::Names() {
    std::vector<std::string> names;
    // Map order makes the list sorted.
    for (const auto& [name, factory] : Registry()) names.push_back(name);
    return names;
}

}  // namespace engine
