#include "src/rig/presence/AvatarPrefab.h"

#include "src/rig/presence/AvatarRigFollower.h"
#include "src/rig/presence/AvatarSync.h"
#include "src/rig/presence/TQXRDisableMultiplayerWatch.h"
#include "src/rig/zidovozo/TQXRVisor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/realtime/RealtimeTransform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"

#include <memory>

engine::SceneObject& BuildAvatar(engine::World& world, engine::SceneObject* parent) {
    namespace ui = engine::ui;
    engine::SceneObject& avatar = world.CreateObject("Avatar", parent);
    auto& sync = avatar.AddComponent<AvatarSync>();
    auto& fade = avatar.AddComponent<engine::ui::Animator>();
    fade.AddClip({"Fade Out", "Fade", true, 0.5, 0.0f});
    fade.AddClip({"Fade In", "Fade", false, 0.5, 1.0f});
    // Before the parts' synchronisers, so they publish the pose of the frame they run in.
    auto& follower = avatar.AddComponent<AvatarRigFollower>();

    engine::SceneObject& head = world.CreateObject("Head", &avatar);
    head.transform.localPosition = {0.0f, 1.6f, 0.0f};
    head.AddComponent<engine::realtime::RealtimeTransform>();
    follower.head = &head;

    // Above the head, readable from a step away: 400 x 60 units = 0.4 x 0.06 m.
    engine::SceneObject& tag = ui::MakeRect(world, "NameTag", &head, {400.0f, 60.0f});
    tag.transform.localPosition = {0.0f, 0.3f, 0.0f};
    tag.transform.localScale = glm::vec3(0.001f);
    tag.AddComponent<ui::Canvas>();
    sync._nameTag = &ui::MakeText(world, "Text", &tag, "", {400.0f, 60.0f});

    engine::SceneObject& picture = world.CreateObject("ProfilePicture", &head);
    picture.transform.localPosition = {0.0f, 0.2f, 0.0f};
    picture.transform.localScale = glm::vec3(0.12f);
    picture.AddComponent<engine::render::MeshFilter>();
    auto& renderer = picture.AddComponent<engine::render::MeshRenderer>();
    renderer.materials = {std::make_shared<engine::render::Material>("ProfilePicture")};
    sync._profilePicture = &renderer;

    // Worn in ZidoVozo mode; other permitted headsets show it as its user's visor model says.
    engine::SceneObject& visor = world.CreateObject("Visor", &head);
    visor.transform.localPosition = {0.0f, 0.02f, 0.09f};
    visor.transform.localScale = {0.2f, 0.06f, 0.03f};
    visor.AddComponent<engine::render::MeshFilter>();
    visor.AddComponent<engine::render::MeshRenderer>().materials = {
        std::make_shared<engine::render::Material>("Visor")};
    visor.SetActive(false);
    avatar.AddComponent<TQXRVisor>().visor = &visor;

    engine::SceneObject& leftHand = world.CreateObject("LeftHand", &avatar);
    leftHand.AddComponent<engine::realtime::RealtimeTransform>();
    follower.leftHand = &leftHand;
    engine::SceneObject& watch = world.CreateObject("Watch", &leftHand);
    watch.AddComponent<TQXRDisableMultiplayerWatch>();
    // A trigger: the wearer's own watch rides on their hand, and neither their capsule nor their
    // hands' casts may catch on it.
    auto& watchCollider = watch.AddComponent<engine::physics::BoxCollider>();
    watchCollider.SetSize({0.05f, 0.02f, 0.05f});
    watchCollider.isTrigger = true;

    engine::SceneObject& rightHand = world.CreateObject("RightHand", &avatar);
    rightHand.AddComponent<engine::realtime::RealtimeTransform>();
    follower.rightHand = &rightHand;
    return avatar;
}
