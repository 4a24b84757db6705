#pragma once

#include "engine/core/Event.h"
#include "engine/xr/Forward.h"
#include "engine/xr/XRNode.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine::xr {

// Button: pressed past its press point (a trigger, a stick pushed forward). Value: any reading
// away from zero (a stick, an analogue trigger, a tracking state).
enum class InputActionType { Button, Value };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

// Which reading of a control a binding takes.
enum class ControlPart { Pressed, Touched, Value, Axis, AxisX, AxisY, Tracked };

// One device control that drives an action: "<left>/thumbstick" read as its y axis, say.
struct InputBinding {
    XRNode node = XRNode::RightHand;
    std::string control;
    ControlPart part = ControlPart::Pressed;
};

// What an action's started, performed and canceled listeners get.
struct CallbackContext {
    InputAction* action = nullptr;
    InputActionPhase phase = InputActionPhase::Waiting;
    glm::vec2 value{0.0f};

    float ReadFloat() const { return value.x; }
    glm::vec2 ReadVector2() const { return value; }
};

const char* PhaseName(InputActionPhase phase);

// A named input of the app bound to device controls, enabled and disabled at run time. Each
// frame Update reads the bindings (the strongest one wins) and moves through the phases:
// a Button starts and performs when it passes its press point and cancels when it falls below
// its release point; a Value starts and performs when it leaves zero, performs again on each
// change and cancels when it returns to zero. Disabling an action in progress cancels it first.
// A disabled action reads zero and raises nothing.
class InputAction : public std::enable_shared_from_this<InputAction> {
public:
    InputAction(std::string name, InputActionType type, std::vector<InputBinding> bindings);
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    Event<const CallbackContext&> started{"InputAction.started"};
    Event<const CallbackContext&> performed{"InputAction.performed"};
    Event<const CallbackContext&> canceled{"InputAction.canceled"};

    float pressPoint = 0.5f;
    float releasePoint = 0.375f;
    // Stick readings shorter than this count as zero.
    float deadzone = 0.125f;

    const std::string& Name() const { return name; }
    InputActionType Type() const { return type; }
    const std::vector<InputBinding>& Bindings() const { return bindings; }

    bool Enabled() const { return phase != InputActionPhase::Disabled; }
    void Enable();
    void Disable();
    InputActionPhase Phase() const { return phase; }
    bool InProgress() const {
        return phase == InputActionPhase::Started || phase == InputActionPhase::Performed;
    }

    float ReadFloat() const { return Enabled() ? value.x : 0.0f; }
    glm::vec2 ReadVector2() const { return Enabled() ? value : glm::vec2(0.0f); }
    bool IsPressed() const { return Enabled() && InProgress(); }

    // Reads the controls from the runtime (none reads zero) and raises the phase changes.
    void Update(const XRRuntime* runtime);

private:
    glm::vec2 Read(const XRRuntime* runtime) const;
    // False when a listener disabled the action meanwhile.
    bool Raise(InputActionPhase newPhase, const Event<const CallbackContext&>& event);

    std::string name;
    InputActionType type;
    std::vector<InputBinding> bindings;
    InputActionPhase phase = InputActionPhase::Disabled;
    glm::vec2 value{0.0f};
};

}  // namespace engine::xr
