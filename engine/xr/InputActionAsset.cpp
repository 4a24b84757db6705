/*
 * Keeps actions in the order they were added and finds them by name with a linear search.
 */
#include "engine/xr/InputActionAsset.h"

#include "engine/core/Assert.h"

namespace engine::xr {

std::shared_ptr<InputAction> InputActionAsset::Add(std::string name, InputActionType type,
                                                   std::vector<InputBinding> bindings) {
    // Must run before the name is moved into the new action. Find compares exactly, so "Move" and
    // "move" count as two names.
    ENGINE_ASSERT(Find(name) == nullptr, "the asset has an action of that name already");
    auto action = std::make_shared<InputAction>(std::move(name), type, std::move(bindings));
    actions.push_back(action);
    return action;
}

std::shared_ptr<InputAction> InputActionAsset::Find(std::string_view name) const {
    for (const auto& action : actions) {
        if (action->Name() == name) return action;
    }
    return nullptr;
}

}  // namespace engine::xr
