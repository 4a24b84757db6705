/*
 * Forwards each property's change event to a model event that also carries the model, and copies
 * both values into plain fields in RefreshPlainCopies.
 */
#include "src/rig/realtime/AvatarModel.h"

AvatarModel::AvatarModel() {
    profilePictureID.SetChangeEvent(
        [this](const std::int32_t& value) { profilePictureIDDidChange.Invoke(*this, value); });
    playerName.SetChangeEvent([this](const engine::realtime::RealtimeString& value) {
        playerNameDidChange.Invoke(*this, value);
    });
}

void AvatarModel::RefreshPlainCopies() {
    _profilePictureID = profilePictureID.Get();
    _playerName = playerName.Get();
}
