#pragma once

namespace engine {
class SceneObject;
class World;
}  // namespace engine

// The avatar each client in the room is shown as (the room's avatar manager copies it):
//
// Avatar                     AvatarSync (name and picture), TQXRVisor (the visor's model),
//                            Animator ("Fade": passthrough on)
//   Head                     RealtimeTransform
//     NameTag                Canvas, Text (the display name)
//     ProfilePicture         MeshRenderer with the picture material
//     Visor                  MeshRenderer, hidden until its user's ZidoVozo mode shows it
//   LeftHand                 RealtimeTransform (the watch's synchroniser)
//     Watch                  TQXRDisableMultiplayerWatch, BoxCollider
//   RightHand                RealtimeTransform
engine::SceneObject& BuildAvatar(engine::World& world, engine::SceneObject* parent = nullptr);
