/*
 * Turns text commands into changes of the simulated headset and controllers. The table in
 * XRCommands ties each command name to its argument counts and handler, and FindXRCommand looks a
 * name up in it. A handler goes through WithNode, which finds the simulated runtime and the device
 * and passes both to the handler's own body. An empty Outcome means success; a text says what was
 * wrong. Handlers index their arguments without counting them, so a caller must first hold the
 * count to the table's minimum and maximum.
 */
#include "engine/automation/XRCommands.h"

#include "engine/automation/ObjectPath.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/SimulatedXRRuntime.h"
#include "engine/xr/TrackedPoseDriver.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <charconv>

namespace engine::automation {
namespace {

using Arguments = std::vector<std::string>;
using Outcome = std::optional<std::string>;
using xr::XRNode;

// The whole text must be one finite number: "1.5" gives 1.5, while "1.5m" stops before the m and
// is refused. from_chars also takes no leading plus sign or space and ignores the locale.
std::optional<float> FloatOf(const std::string& text) {
    float value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "inf" and "nan" without an error, so isfinite is what keeps them out of
    // poses and sticks.
    if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<XRNode> NodeOf(const std::string& text) {
    if (text == "head") return XRNode::Head;
    if (text == "left") return XRNode::LeftHand;
    if (text == "right") return XRNode::RightHand;
    return std::nullopt;
}

std::optional<bool> SwitchOf(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Gives null both when no runtime is current and when the current one is of another kind, since
// dynamic_cast of null is null.
xr::SimulatedXRRuntime* Simulated() {
    return dynamic_cast<xr::SimulatedXRRuntime*>(xr::XRRuntime::Current());
}

// Runs `body` with the simulated runtime and the node of the first argument.
template <typename Body>
Outcome WithNode(const Arguments& arguments, Body body) {
    xr::SimulatedXRRuntime* runtime = Simulated();
    if (runtime == nullptr) return "the XR runtime is not the simulated one";
    auto node = NodeOf(arguments[0]);
    if (!node) return "say head, left or right";
    return body(*runtime, *node);
}

// Press and release differ only in the flag passed on. A false from SetButton is reported as the
// device having no button of that name.
Outcome ButtonCommand(const Arguments& arguments, bool pressed) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        if (!runtime.SetButton(node, arguments[1], pressed))
            return "no button \"" + arguments[1] + "\" there";
        return std::nullopt;
    });
}

// A rotation from yaw (about up, turning right), pitch (about right, looking down) and roll in
// degrees, applied roll first.
glm::quat FromAngles(float yaw, float pitch, float roll) {
    // Quaternion products apply from the right, so roll about z comes first, then pitch about x,
    // then yaw about y. With +z as forward, a yaw of 90 alone turns the view to +x.
    return glm::normalize(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)) *
                          glm::angleAxis(glm::radians(roll), glm::vec3(0, 0, 1)));
}

// Sets position and rotation together, so angles left out count as 0 instead of keeping their old
// values. "head 0 1.7 0 90" fills the values with 0, 1.7, 0, 90, 0, 0: a yaw of 90 without pitch
// or roll.
Outcome Pose(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        float values[6] = {0, 0, 0, 0, 0, 0};
        // Argument 0 is the node, so argument 1 lands in values[0], and the table's limit of 7
        // arguments keeps the index within the six values. A bad number returns before SetPose,
        // which leaves the pose as it was.
        for (std::size_t index = 1; index < arguments.size(); ++index) {
            auto value = FloatOf(arguments[index]);
            if (!value) return "\"" + arguments[index] + "\" is not a number";
            values[index - 1] = *value;
        }
        runtime.SetPose(node, {values[0], values[1], values[2]},
                        FromAngles(values[3], values[4], values[5]));
        return std::nullopt;
    });
}

// Turns a device, where it stands, toward an object (and an offset from it in world space).
Outcome Aim(World& world, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        SceneObject* target = ObjectPath::Find(world, arguments[1], ObjectPath::Reach::Active);
        if (target == nullptr) return "no active object at \"" + arguments[1] + "\"";
        glm::vec3 offset{0.0f};
        for (std::size_t index = 2; index < arguments.size(); ++index) {
            auto value = FloatOf(arguments[index]);
            if (!value) return "\"" + arguments[index] + "\" is not a number";
            // Arguments 2 to 4 fill x, y and z in turn; those left out stay 0.
            offset[static_cast<int>(index - 2)] = *value;
        }
        // When several drivers follow the node, the last one found is used. Its transform gives
        // the place the device is aimed from.
        xr::TrackedPoseDriver* driver = nullptr;
        for (auto* candidate : world.FindAll<xr::TrackedPoseDriver>()) {
            if (candidate->node == node) driver = candidate;
        }
        if (driver == nullptr) return std::string("nothing in the scene follows ") + arguments[0];
        const Transform& device = driver->GetTransform();
        glm::vec3 direction = target->transform.Position() + offset - device.Position();
        // Normalizing a vector this close to zero would give no usable direction.
        if (glm::length(direction) < 1e-5f) return "the device stands on that point";
        // The direction is in world space but the pose is set relative to the driver's parent, so
        // the parent's rotation is taken out first. If the parent is yawed by 90 and the target
        // lies toward world +x, local becomes +z and the device needs no rotation of its own.
        // Without a parent the identity changes nothing.
        glm::quat parent{1.0f, 0.0f, 0.0f, 0.0f};
        if (SceneObject* above = driver->Owner().Parent()) parent = above->transform.Rotation();
        glm::vec3 local = glm::normalize(glm::inverse(parent) * direction);
        // A look rotation needs an up vector that is not parallel to the direction. Within about
        // 2.6 degrees of straight up or down, z takes the place of y.
        glm::vec3 up = std::abs(local.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // SetPose takes a full pose, so the current position is handed back and only the rotation
        // changes.
        runtime.SetPose(node, runtime.Mutable(node).position, glm::quatLookAtLH(local, up));
        return std::nullopt;
    });
}

Outcome Press(World&, const Arguments& arguments) {
    return ButtonCommand(arguments, true);
}

Outcome Release(World&, const Arguments& arguments) {
    return ButtonCommand(arguments, false);
}

Outcome Touch(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        // The switch word is parsed before the runtime is called, so a wrong word changes nothing.
        auto touched = SwitchOf(arguments[2]);
        if (!touched) return "say on or off";
        if (!runtime.SetTouched(node, arguments[1], *touched))
            return "no button \"" + arguments[1] + "\" there";
        return std::nullopt;
    });
}

Outcome Value(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        auto value = FloatOf(arguments[2]);
        if (!value) return "the value is not a number";
        if (!runtime.SetValue(node, arguments[1], *value))
            return "no button \"" + arguments[1] + "\" there";
        return std::nullopt;
    });
}

Outcome Stick(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        auto x = FloatOf(arguments[1]);
        auto y = FloatOf(arguments[2]);
        if (!x || !y) return "the stick position is not two numbers";
        if (node == XRNode::Head) return "the head has no stick";
        runtime.SetStick(node, {*x, *y});
        return std::nullopt;
    });
}

Outcome Tracking(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        auto tracked = SwitchOf(arguments[1]);
        if (!tracked) return "say on or off";
        runtime.SetTracked(node, *tracked);
        return std::nullopt;
    });
}

Outcome Connect(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        runtime.SetConnected(node, true);
        return std::nullopt;
    });
}

Outcome Disconnect(World&, const Arguments& arguments) {
    return WithNode(arguments, [&](xr::SimulatedXRRuntime& runtime, XRNode node) -> Outcome {
        runtime.SetConnected(node, false);
        return std::nullopt;
    });
}

}  // namespace

const std::vector<XRCommand>& XRCommands() {
    // The counts include the node: xr-pose takes 4 (NODE X Y Z) to 7 with all three angles. A
    // handler that reads a further argument needs its limits here changed too.
    static const std::vector<XRCommand> commands = {
        {"xr-pose", 4, 7, "NODE X Y Z [YAW [PITCH [ROLL]]]",
         "put head|left|right there in the tracking space (metres, degrees)", Pose},
        {"xr-aim", 2, 5, "NODE PATH [DX DY DZ]",
         "turn head|left|right toward the object at PATH (plus an offset)", Aim},
        {"xr-press", 2, 2, "NODE BUTTON", "press trigger|grip|primary|secondary|menu|thumbstick",
         Press},
        {"xr-release", 2, 2, "NODE BUTTON", "release the button", Release},
        {"xr-touch", 3, 3, "NODE BUTTON on|off", "rest a finger on the button or lift it", Touch},
        {"xr-value", 3, 3, "NODE BUTTON V", "set the button's analogue value (0..1)", Value},
        {"xr-stick", 3, 3, "NODE X Y", "move the thumbstick (-1..1 each)", Stick},
        {"xr-tracking", 2, 2, "NODE on|off", "lose or regain tracking", Tracking},
        {"xr-connect", 1, 1, "NODE", "connect the device", Connect},
        {"xr-disconnect", 1, 1, "NODE", "disconnect the device", Disconnect},
    };
    return commands;
}

const XRCommand* FindXRCommand(std::string_view name) {
    for (const XRCommand& command : XRCommands()) {
        // Compares the characters, not the pointers, and the case must match. The returned pointer
        // stays valid because the table is a constant static.
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace engine::automation
