#pragma once

#include "engine/core/Forward.h"

// The avatar each client in the room is shown as (the room's avatar manager copies it):
//
// Avatar                     AvatarSync (name and picture), AvatarRigFollower, TQXRVisor (the
//                            visor's model), Animator ("Fade": passthrough on)
//   Head                     RealtimeTransform (the owner's head camera)
//     NameTag                Canvas, Text (the display name)
//     ProfilePicture         MeshRenderer with the picture material
//     Visor                  MeshRenderer, hidden until its user's ZidoVozo mode shows it
//   LeftHand                 RealtimeTransform (the owner's left controller; the watch's
//                            synchroniser)
//     Watch                  TQXRDisableMultiplayerWatch, BoxCollider (a trigger)
//   RightHand                RealtimeTransform (the owner's right controller)
engine::SceneObject& BuildAvatar(engine::World& world, engine::SceneObject* parent = nullptr);
