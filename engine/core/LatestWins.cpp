/*
 * Keeps at most one routine per slot by stopping the held one before starting its replacement.
 */
#include "engine/core/LatestWins.h"

#include "engine/core/Component.h"

namespace engine {

RoutineId LatestWins::Start(Component& newOwner, Routine<> routine, RoutineLifetime lifetime) {
    Stop();
    owner = &newOwner;
    current = newOwner.StartRoutine(std::move(routine), lifetime);
    return current;
}

void LatestWins::Stop() {
    // The weak handle reads empty once the owner is destroyed, so nothing is called then.
    if (Component* target = owner.Get(); target && current) target->StopRoutine(current);
    current = {};
}

bool LatestWins::IsRunning() const {
    Component* target = owner.Get();
    return target && current && target->IsRoutineRunning(current);
}

}  // namespace engine
