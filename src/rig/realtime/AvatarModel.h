#pragma once

#include "engine/core/Event.h"
#include "engine/realtime/RealtimeModel.h"

#include <cstdint>

// The shared avatar model of one client: the user's profile picture id and display name.
// Declared (and written) in this order; there is no id 1.
class AvatarModel : public engine::realtime::RealtimeModel {
public:
    AvatarModel();

    // The platform image id of the user's profile picture; -1 for none.
    engine::realtime::Property<std::int32_t> profilePictureID{*this, 3,
                                                              engine::realtime::Delivery::Reliable};
    // The display name on the name tag; missing until the owner writes one.
    engine::realtime::Property<engine::realtime::RealtimeString> playerName{
        *this, 2, engine::realtime::Delivery::Reliable};

    engine::Event<AvatarModel&, const std::int32_t&> profilePictureIDDidChange{
        "AvatarModel.profilePictureIDDidChange"};
    engine::Event<AvatarModel&, const engine::realtime::RealtimeString&> playerNameDidChange{
        "AvatarModel.playerNameDidChange"};

    // Plain copies of the values.
    std::int32_t _profilePictureID = 0;
    engine::realtime::RealtimeString _playerName;

protected:
    void RefreshPlainCopies() override;
};
