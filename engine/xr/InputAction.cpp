/*
 * Turns raw control readings into the phases of a named action. Update takes the strongest reading
 * from Read, compares it with the current phase and the thresholds, and passes each change to
 * Raise, which stores the phase before it calls the listeners. A listener may enable or disable
 * the action from inside its callback, so code that has more to do after Raise first checks that
 * its phase still stands. The phase doubles as the enabled flag.
 */
#include "engine/xr/InputAction.h"

#include "engine/xr/XRRuntime.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace engine::xr {

const char* PhaseName(InputActionPhase phase) {
    switch (phase) {
        case InputActionPhase::Disabled:
            return "disabled";
        case InputActionPhase::Waiting:
            return "waiting";
        case InputActionPhase::Started:
            return "started";
        case InputActionPhase::Performed:
            return "performed";
        case InputActionPhase::Canceled:
            return "canceled";
    }
    // Reached only for a value outside the enumerators, since each of them returns above.
    return "disabled";
}

InputAction::InputAction(std::string name, InputActionType type, std::vector<InputBinding> bindings)
    : name(std::move(name)), type(type), bindings(std::move(bindings)) {}

void InputAction::Enable() {
    // Enabling an enabled action changes nothing, so a press in progress is not restarted.
    if (Enabled()) return;
    phase = InputActionPhase::Waiting;
    value = glm::vec2(0.0f);
}

void InputAction::Disable() {
    if (!Enabled()) return;
    if (InProgress()) {
        // Cleared before Raise, so that canceled listeners receive zero and not the last reading.
        value = glm::vec2(0.0f);
        // During the callback the phase is Canceled, which counts as enabled but not as in
        // progress, so a nested Disable finishes without raising canceled a second time.
        if (!Raise(InputActionPhase::Canceled, canceled)) return;
    }
    phase = InputActionPhase::Disabled;
    value = glm::vec2(0.0f);
}

glm::vec2 InputAction::Read(const XRRuntime* runtime) const {
    glm::vec2 strongest{0.0f};
    if (runtime == nullptr) return strongest;
    for (const InputBinding& binding : bindings) {
        const XRInputDevice* device = runtime->Device(binding.node);
        if (device == nullptr) continue;
        glm::vec2 reading{0.0f};
        bool stick = false;
        switch (binding.part) {
            case ControlPart::Pressed:
                if (auto button = device->Button(binding.control)) reading.x = button->pressed;
                break;
            case ControlPart::Touched:
                if (auto button = device->Button(binding.control)) reading.x = button->touched;
                break;
            case ControlPart::Value:
                if (auto button = device->Button(binding.control)) reading.x = button->value;
                break;
            case ControlPart::Axis:
                if (auto axis = device->Axis(binding.control)) reading = *axis;
                stick = true;
                break;
            case ControlPart::AxisX:
                if (auto axis = device->Axis(binding.control)) reading.x = axis->x;
                stick = true;
                break;
            case ControlPart::AxisY:
                if (auto axis = device->Axis(binding.control)) reading.x = axis->y;
                stick = true;
                break;
            case ControlPart::Tracked:
                reading.x = device->isTracked ? 1.0f : 0.0f;
                break;
        }
        // The deadzone tests only the part that was taken: AxisY of a stick at (0.9, 0.1) counts
        // as zero with a deadzone of 0.125. Buttons and tracking skip it.
        if (stick && glm::length(reading) < deadzone) reading = glm::vec2(0.0f);
        // The comparison is strict, so of two equally long readings the earlier binding wins.
        if (glm::length(reading) > glm::length(strongest)) strongest = reading;
    }
    return strongest;
}

bool InputAction::Raise(InputActionPhase newPhase, const Event<const CallbackContext&>& event) {
    phase = newPhase;
    event.Invoke(CallbackContext{this, newPhase, value});
    // A listener may have disabled (or re-enabled) the action; that change stands.
    return phase == newPhase;
}

void InputAction::Update(const XRRuntime* runtime) {
    if (!Enabled()) return;
    const glm::vec2 previous = value;
    value = Read(runtime);
    // A button counts only presses forward: a stick pulled back does not aim.
    const float actuation =
        type == InputActionType::Button ? std::max(0.0f, value.x) : glm::length(value);
    // Canceled lasts until the next update. Going back to Waiting before the tests below lets a
    // new press start in this same update.
    if (phase == InputActionPhase::Canceled) phase = InputActionPhase::Waiting;

    if (type == InputActionType::Button) {
        // The gap between the two points keeps a reading near the threshold from flickering: with
        // 0.5 and 0.375, a trigger at 0.45 stays pressed after passing 0.5 but does not begin a
        // press.
        if (phase == InputActionPhase::Waiting && actuation >= pressPoint) {
            if (!Raise(InputActionPhase::Started, started)) return;
            Raise(InputActionPhase::Performed, performed);
        } else if (InProgress() && actuation < releasePoint) {
            Raise(InputActionPhase::Canceled, canceled);
        }
        return;
    }
    if (phase == InputActionPhase::Waiting && actuation > 0.0f) {
        if (!Raise(InputActionPhase::Started, started)) return;
        Raise(InputActionPhase::Performed, performed);
    } else if (InProgress() && actuation == 0.0f) {
        Raise(InputActionPhase::Canceled, canceled);
    } else if (InProgress() && value != previous) {
        // Compares the whole vector, so a stick moving around its rim performs again although its
        // length stays the same.
        Raise(InputActionPhase::Performed, performed);
    }
}

}  // namespace engine::xr
