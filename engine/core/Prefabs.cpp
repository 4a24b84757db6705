/*
 * Keeps one table of factories by name and builds scene objects through it. A copied prefab is
 * stored as a factory too: its first call in a world builds the template under a holder in
 * Templates(), and every call clones that template and wires the clone.
 */
#include "engine/core/Prefabs.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <map>

namespace engine {
namespace {

// Made on first use, so registering during static initialisation works; std::less<> lets a
// string_view be looked up without building a string.
std::map<std::string, Prefabs::Factory, std::less<>>& Registry() {
    static std::map<std::string, Prefabs::Factory, std::less<>> registry;
    return registry;
}

}  // namespace

void Prefabs::Register(std::string name, Factory factory) {
    Registry()[std::move(name)] = std::move(factory);
}

void Prefabs::RegisterCopied(std::string name, Factory factory, Wiring wire) {
    // The assignment evaluates its right side first, which moves `name` into the lambda, so the
    // key needs its own copy.
    std::string key = name;
    Registry()[std::move(key)] = [name = std::move(name), factory = std::move(factory),
                                  wire = std::move(wire)](World& world,
                                                          SceneObject* parent) -> SceneObject& {
        SceneObject& kept = world.Templates();
        SceneObject* holder = nullptr;
        for (std::size_t index = 0; index < kept.ChildCount() && !holder; ++index) {
            if (kept.Child(index).name == name) holder = &kept.Child(index);
        }
        if (holder == nullptr) {
            holder = &world.CreateObject(name, &kept);
            factory(world, holder);
        }
        // The factory must have parented its object to `holder`, as Child(0) is what gets cloned.
        SceneObject& copy = holder->Child(0).Clone(parent);
        wire(copy);
        return copy;
    };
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
    for (const auto& [name, factory] : Registry()) names.push_back(name);
    return names;
}

}  // namespace engine
