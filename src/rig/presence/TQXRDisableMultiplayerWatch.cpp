/*
 * A routine begun at start-up waits first for the room connection and then for the parent's
 * transform to be bound, and only then decides, once, whether this copy's box collider stays
 * enabled.
 */
#include "src/rig/presence/TQXRDisableMultiplayerWatch.h"

#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/realtime/RealtimeTransform.h"

namespace {

constexpr int POLL_MILLISECONDS = 25;

}  // namespace

void TQXRDisableMultiplayerWatch::Start() {
    StartRoutine(DisableRemoteWatch());
}

engine::Routine<> TQXRDisableMultiplayerWatch::DisableRemoteWatch() {
    while (!RealtimeConnectionManager::IsConnected()) {
        co_await engine::WaitForRealMilliseconds{POLL_MILLISECONDS};
    }
    engine::SceneObject* parent = Owner().Parent();
    auto* sync = parent ? parent->GetComponent<engine::realtime::RealtimeTransform>() : nullptr;
    // With no parent, or no synchroniser on it, there is no owner to ask about, so the collider
    // stays as it was.
    if (!sync) co_return;
    // Ownership is known once the room has bound the synchroniser; until then the wearer's own
    // watch would look remote.
    while (!sync->BoundModel()) co_await engine::WaitForRealMilliseconds{POLL_MILLISECONDS};
    if (sync->IsOwnedLocallyInHierarchy()) co_return;
    if (auto* collider = Owner().GetComponentInChildren<engine::physics::BoxCollider>(
            engine::IncludeInactive::Yes)) {
        // Only the collider is switched off; the watch object itself stays active.
        collider->SetEnabled(false);
        engine::log::Info("The watch of client " + std::to_string(sync->OwnerIDInHierarchy()) +
                          " cannot be touched here");
    }
}
