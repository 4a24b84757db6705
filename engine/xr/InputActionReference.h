#pragma once

#include "engine/xr/Forward.h"

#include <memory>

namespace engine::xr {

// A scene field that names an input action. A field may be unset (no reference) or hold a
// reference without an action; both are ignored by whoever uses it.
class InputActionReference {
public:
    InputActionReference() = default;
    explicit InputActionReference(std::shared_ptr<InputAction> action)
        : heldAction(std::move(action)) {}

    static std::shared_ptr<InputActionReference> Create(std::shared_ptr<InputAction> action) {
        return std::make_shared<InputActionReference>(std::move(action));
    }

    InputAction* action() const { return heldAction.get(); }

private:
    std::shared_ptr<InputAction> heldAction;
};

using InputActionReferencePtr = std::shared_ptr<InputActionReference>;

// The action of a reference field, or none for an unset field or an empty reference.
inline InputAction* ActionOf(const InputActionReferencePtr& reference) {
    return reference ? reference->action() : nullptr;
}

}  // namespace engine::xr
