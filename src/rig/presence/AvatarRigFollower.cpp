/*
 * Each frame, copies the pose of the rig's tracked drivers onto the head and hands of an avatar
 * this client owns. Update runs the three parts independently, so a missing part or driver holds
 * back only its own. Lookups go through handles kept per part, and a failed one is retried next
 * frame.
 */
#include "src/rig/presence/AvatarRigFollower.h"

#include "engine/core/SceneObject.h"
#include "engine/realtime/RealtimeTransform.h"
#include "engine/xr/TrackedPoseDriver.h"

void AvatarRigFollower::Update() {
    Follow(head.Get(), engine::xr::XRNode::Head, headSync, headSource);
    Follow(leftHand.Get(), engine::xr::XRNode::LeftHand, leftSync, leftSource);
    Follow(rightHand.Get(), engine::xr::XRNode::RightHand, rightSync, rightSource);
}

void AvatarRigFollower::Follow(engine::SceneObject* part, engine::xr::XRNode node,
                               engine::Handle<engine::realtime::RealtimeTransform>& syncOf,
                               engine::Handle<engine::xr::TrackedPoseDriver>& source) {
    if (!part) return;
    // Until the room has bound the part nobody can tell whose it is; a remote copy shows the pose
    // its owner publishes.
    engine::realtime::RealtimeTransform* sync = SyncOf(*part, syncOf);
    if (!sync || !sync->BoundModel() || !sync->IsOwnedLocallyInHierarchy()) return;
    engine::xr::TrackedPoseDriver* driver = SourceOf(node, source);
    if (!driver) return;
    const engine::Transform& target = driver->GetTransform();
    // Part and driver sit under different parents, so their local poses are not interchangeable.
    part->transform.SetPosition(target.Position());
    part->transform.SetRotation(target.Rotation());
}

engine::realtime::RealtimeTransform* AvatarRigFollower::SyncOf(
    engine::SceneObject& part, engine::Handle<engine::realtime::RealtimeTransform>& cached) {
    engine::realtime::RealtimeTransform* known = cached.Get();
    // The owner check matters when a part handle is pointed at another object while the old
    // synchroniser still lives.
    if (known && &known->Owner() == &part) return known;
    known = part.GetComponent<engine::realtime::RealtimeTransform>();
    cached = known;
    return known;
}

engine::xr::TrackedPoseDriver* AvatarRigFollower::SourceOf(
    engine::xr::XRNode node, engine::Handle<engine::xr::TrackedPoseDriver>& cached) {
    // The node is not compared here, so each cache must serve one node only.
    if (engine::xr::TrackedPoseDriver* known = cached.Get()) return known;
    // The live drivers are the rig's few, so a follower without a rig yet costs nothing.
    for (engine::xr::TrackedPoseDriver* driver : engine::xr::TrackedPoseDriver::Live(GetWorld())) {
        // With two drivers for one node, the first listed wins.
        if (driver->node == node) {
            cached = driver;
            return driver;
        }
    }
    return nullptr;
}
