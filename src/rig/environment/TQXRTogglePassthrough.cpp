/*
 * Switches the scene between its virtual surroundings and the real room. Each toggle derives the
 * new state from the manager's record, then passes that one value to the environment's fade, the
 * avatar, the head camera and the models' pedestals. A part that cannot be found is skipped
 * without stopping the others.
 */
#include "src/rig/environment/TQXRTogglePassthrough.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/rig/environment/VistriumFade.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/ui/Animator.h"
#include "engine/xr/Camera.h"

#include <nlohmann/json.hpp>

void TQXRTogglePassthrough::Start() {
    // Read once at the start: a later change of AllowPassthrough neither shows nor hides the
    // switch.
    Owner().SetActive(TQXRVistriumManager::instance().AllowPassthrough);
}

engine::SceneObject* TQXRTogglePassthrough::FindAvatar() const {
    engine::World& world = GetWorld();
    if (engine::SceneObject* realtime = world.Find(REALTIME_OBJECT)) {
        // A room object means the avatar is the room's; another client's must never be taken.
        auto* avatars = realtime->GetComponent<engine::realtime::RoomAvatarManager>();
        return avatars ? avatars->LocalAvatar() : nullptr;
    }
    return world.Find(AVATAR_OBJECT);
}

void TQXRTogglePassthrough::TogglePassthrough() {
    TQXRVistriumManager& manager = TQXRVistriumManager::instance();
    // Every part is set to the new state rather than flipped, so none can fall out of step with
    // the manager's record however it started.
    const bool passthroughOn = !manager.PassThroughON;
    engine::World& world = GetWorld();

    // Inactive objects are searched too, so the fade is found even while the environment is
    // switched off.
    if (auto* fade = world.FindFirst<VistriumFade>(engine::IncludeInactive::Yes))
        fade->FadeTo(passthroughOn);

    // Looked up afresh on each toggle, because joining a room changes which avatar is the user's.
    foundAvatar = FindAvatar();
    if (foundAvatar) {
        if (auto* animator = foundAvatar->GetComponent<engine::ui::Animator>())
            animator->SetBool(FADE, passthroughOn);
    }

    manager.PassThroughON = passthroughOn;
    if (engine::xr::Camera* head = engine::xr::Camera::Main())
        head->backgroundColor.a = passthroughOn ? 0.0f : 1.0f;

    for (VistriumObject* model : world.FindAll<VistriumObject>()) {
        engine::SceneObject* pedestal = model->Pedestal.Get();
        if (!pedestal || !model->Owner().ActiveInHierarchy()) continue;
        if (auto* animator = pedestal->GetComponent<engine::ui::Animator>())
            animator->SetBool(FADE, passthroughOn);
        if (!model->PedestalIsHidden) pedestal->SetActive(!passthroughOn);
    }
}

void TQXRTogglePassthrough::DescribeState(nlohmann::json& state) const {
    // Null before the first toggle, when the last one found no avatar, or once that avatar is
    // destroyed.
    state["foundAvatar"] = foundAvatar ? nlohmann::json(foundAvatar->Path()) : nullptr;
}
