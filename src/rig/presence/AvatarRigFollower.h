#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/realtime/Forward.h"
#include "engine/xr/Forward.h"
#include "engine/xr/XRNode.h"

// On each avatar copy: the copy this headset owns puts its head and hands where the rig's head
// camera and controllers are, each frame before their transform synchronisers publish them.
// Remote copies are left to their synchronisers, which show the poses their owner publishes.
class AvatarRigFollower : public engine::Component {
public:
    // The avatar's parts, each with a RealtimeTransform; set by the template.
    engine::Handle<engine::SceneObject> head;
    engine::Handle<engine::SceneObject> leftHand;
    engine::Handle<engine::SceneObject> rightHand;

protected:
    void Update() override;

private:
    void Follow(engine::SceneObject* part, engine::xr::XRNode node,
                engine::Handle<engine::realtime::RealtimeTransform>& sync,
                engine::Handle<engine::xr::TrackedPoseDriver>& source);
    // The part's synchroniser, kept once found (a frame asks it of every part of every avatar
    // in the room); looked for again when the kept one is gone or is another object's.
    static engine::realtime::RealtimeTransform* SyncOf(
        engine::SceneObject& part, engine::Handle<engine::realtime::RealtimeTransform>& cached);
    // The rig's pose driver of `node`, kept once found; looked for again only while the kept
    // handle reads empty (before the rig is built, or after it went away).
    engine::xr::TrackedPoseDriver* SourceOf(engine::xr::XRNode node,
                                            engine::Handle<engine::xr::TrackedPoseDriver>& cached);

    engine::Handle<engine::realtime::RealtimeTransform> headSync, leftSync, rightSync;
    engine::Handle<engine::xr::TrackedPoseDriver> headSource, leftSource, rightSource;
};
