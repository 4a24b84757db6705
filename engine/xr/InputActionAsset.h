#pragma once

#include "engine/xr/InputAction.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::xr {

// The app's action map: every named action with its bindings. The input action manager keeps
// its actions updated; scene fields reference them.
class InputActionAsset {
public:
    // A new action; names are unique within the asset.
    std::shared_ptr<InputAction> Add(std::string name, InputActionType type,
                                     std::vector<InputBinding> bindings);
    // The action of that name, or none.
    std::shared_ptr<InputAction> Find(std::string_view name) const;
    const std::vector<std::shared_ptr<InputAction>>& Actions() const { return actions; }

private:
    std::vector<std::shared_ptr<InputAction>> actions;
};

}  // namespace engine::xr
