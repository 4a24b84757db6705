/*
 * TransportPlayer only starts the fade and raises a flag; Update then watches the vignette frame
 * by frame and does the move once the view is dark. Both ways out of Update clear the flag and
 * give locomotion back.
 */
#include "src/rig/player/ORVELTransportPlayer.h"

#include "src/rig/comfort/ORVELVignette.h"
#include "src/rig/player/ORVELPlayerManager.h"
#include "src/rig/player/ORVELTransportOutput.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/LocomotionMediator.h"

#include <nlohmann/json.hpp>

void ORVELTransportPlayer::FindPlayer() {
    // Cleared first, so that a failed search leaves no handle to an earlier player's parts.
    player.Reset();
    playerVignette.Reset();
    playerLocomotion.Reset();
    auto* manager = GetWorld().FindFirst<ORVELPlayerManager>();
    if (manager == nullptr) return;
    player = &manager->Owner();
    playerVignette = player->GetComponentInChildren<ORVELVignette>();
    if (auto* locomotion = player->GetComponentInChildren<engine::xr::LocomotionMediator>())
        playerLocomotion = &locomotion->Owner();
}

void ORVELTransportPlayer::TransportPlayer() {
    // The lookup waits for the first transport and is repeated only once the player's handle is
    // empty.
    if (!player) FindPlayer();
    if (disableLocomotionOnTransport && playerLocomotion) playerLocomotion->SetActive(false);
    if (playerVignette) playerVignette->FadeOut();
    transportPlayer = true;
}

void ORVELTransportPlayer::GiveLocomotionBack() {
    if (playerLocomotion) playerLocomotion->SetActive(true);
}

void ORVELTransportPlayer::Update() {
    if (!transportPlayer) return;
    if (!playerVignette) {
        engine::log::Warning("The transport has no vignette to fade with; the player stays");
        transportPlayer = false;
        GiveLocomotionBack();
        return;
    }
    // Until the fade is over the flag stays up, and the next frame asks again.
    if (!playerVignette->fadedOut) return;
    if (transportOutput) {
        // Recenter takes no argument, so its target has to be set before the call.
        playerVignette->recenterTarget = &transportOutput->Owner();
        playerVignette->Recenter();
    } else {
        engine::log::Warning("The transport has no destination; the player stays");
    }
    transportPlayer = false;
    playerVignette->FadeIn();
    GiveLocomotionBack();
}

void ORVELTransportPlayer::DescribeState(nlohmann::json& state) const {
    state["transportPlayer"] = transportPlayer;
    state["transportOutput"] = transportOutput ? transportOutput->Owner().Path() : "";
}
