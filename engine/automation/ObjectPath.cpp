/*
 * Turns a path text into the scene objects it names. The path is split at slashes into steps of a
 * name and an optional index; the whole scene is searched for the first step, and each later step
 * looks only among the children of what the one before it kept. The index is applied after a
 * level's matches are gathered, so it counts across parents.
 */
#include "engine/automation/ObjectPath.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace engine::automation {
namespace {

struct Step {
    std::string_view name;
    std::optional<std::size_t> index;
};

// "Avatar[1]" as Avatar and 1; a name without a well-formed index is taken whole.
Step ReadStep(std::string_view text) {
    if (text.size() < 4 || text.back() != ']') return {text, std::nullopt};
    std::size_t open = text.rfind('[');
    // The brackets must hold something and have a name before them. For "A[1]" open is 1, and 3 is
    // not above 3, so it passes; "Ab[]" gives 4 above 3 and stays a plain name.
    if (open == std::string_view::npos || open == 0 || open + 2 > text.size() - 1) {
        return {text, std::nullopt};
    }
    std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    std::size_t index = 0;
    auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (status != std::errc() || end != digits.data() + digits.size()) return {text, std::nullopt};
    return {text.substr(0, open), index};
}

std::vector<Step> ReadSteps(std::string_view path) {
    std::vector<Step> steps;
    while (true) {
        std::size_t slash = path.find('/');
        // Without a slash this takes the rest of the path, so even an empty path gives one step
        // and FindAll may use front().
        steps.push_back(ReadStep(path.substr(0, slash)));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return steps;
}

bool Reached(const SceneObject& object, const Step& step, ObjectPath::Reach reach) {
    return object.name == step.name && !object.DestroyPending() &&
           (reach == ObjectPath::Reach::Any || object.ActiveInHierarchy());
}

void KeepIndexed(std::vector<SceneObject*>& found, const Step& step) {
    if (!step.index) return;
    // With two objects A holding one B each, "A/B[1]" is the B of the second A; an index past the
    // end finds nothing.
    if (*step.index < found.size()) {
        found = {found[*step.index]};
    } else {
        found.clear();
    }
}

}  // namespace

std::vector<SceneObject*> ObjectPath::FindAll(const World& world, std::string_view path,
                                              Reach reach) {
    std::vector<Step> steps = ReadSteps(path);
    // The first name stands anywhere; each further one is a child of the one before.
    std::vector<SceneObject*> found;
    world.VisitObjects([&](SceneObject& object) {
        if (Reached(object, steps.front(), reach)) found.push_back(&object);
    });
    KeepIndexed(found, steps.front());
    for (std::size_t at = 1; at < steps.size() && !found.empty(); ++at) {
        std::vector<SceneObject*> next;
        for (const SceneObject* parent : found) {
            for (SceneObject* child : parent->Children()) {
                if (Reached(*child, steps[at], reach)) next.push_back(child);
            }
        }
        KeepIndexed(next, steps[at]);
        found = std::move(next);
    }
    return found;
}

SceneObject* ObjectPath::Find(const World& world, std::string_view path, Reach reach) {
    std::vector<SceneObject*> found = FindAll(world, path, reach);
    return found.empty() ? nullptr : found.front();
}

}  // namespace engine::automation
