#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

Component::~Component() {
    // A component freed before its Start (its object destroyed with the world, a template)
    // leaves no pointer behind in the world's list.
    if (startSlot != NOT_QUEUED && owner != nullptr) owner->GetWorld().ForgetStart(*this);
}

Transform& Component::GetTransform() const {
    return owner->transform;
}

World& Component::GetWorld() const {
    return owner->GetWorld();
}

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // Without an owner only the flag is stored.
    if (!owner || destroyed) return;
    World::OperationScope scope(GetWorld());
    if (value) {
        // Under an inactive object the flag changes but activation is not requested.
        if (owner->ActiveInHierarchy()) GetWorld().Activate(*this);
    } else {
        GetWorld().Deactivate(*this);
    }
}

RoutineId Component::StartRoutine(Routine<> routine, RoutineLifetime lifetime) {
    // A routine needs an enabled component on an active object; Awake may start one already.
    if (!enabled || destroyed || destroyPending || !owner || !owner->ActiveInHierarchy()) return {};
    return GetWorld().GetScheduler().Start(std::move(routine), this, lifetime);
}

void Component::StopRoutine(RoutineId id) {
    if (id) GetWorld().GetScheduler().Stop(id);
}

bool Component::IsRoutineRunning(RoutineId id) const {
    return id && GetWorld().GetScheduler().IsRunning(id);
}

void Component::StopAllRoutines() {
    GetWorld().GetScheduler().StopAll(this);
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer must release it with free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    auto separator = name.rfind("::");
    // Skipping the two colons turns engine::av::VideoPlayer into VideoPlayer.
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

void Component::DescribeState(nlohmann::json&) const {}

}  // namespace engine
