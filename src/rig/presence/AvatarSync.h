#pragma once

#include "src/rig/realtime/AvatarModel.h"

#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/realtime/RealtimeComponent.h"
#include "engine/render/Forward.h"
#include "engine/ui/Forward.h"

#include <cstdint>
#include <optional>
#include <string>

class ORVELProfile;

// Shows a user's display name and profile picture on each copy of their avatar. The owner's copy
// publishes the signed-in user into the avatar model at each binding, and again whenever the
// model comes to hold something else (a write the room did not take reverts to what the room
// holds): the user's own state is the headset's to keep. Every copy follows the model's changes.
class AvatarSync : public engine::realtime::RealtimeComponent<AvatarModel> {
public:
    // The surface that shows the picture; its material is replaced as a whole.
    engine::Handle<engine::render::MeshRenderer> _profilePicture;
    engine::Handle<engine::ui::Text> _nameTag;

    void SetPlayerName(const std::string& value);
    void SetProfilePicture(std::int32_t value);

    // The name on the tag: prefix, first and last name joined by single spaces; an absent or
    // empty prefix adds no leading space.
    static std::string DisplayName(const ORVELProfile& profile);

protected:
    void OnRealtimeModelReplaced(AvatarModel* previousModel, AvatarModel* currentModel) override;
    void Update() override;

private:
    void PlayerNameDidChange(AvatarModel& model, const engine::realtime::RealtimeString& value);
    void ProfilePictureIDDidChange(AvatarModel& model, const std::int32_t& value);
    void UpdatePlayerName();
    void StartPictureUpdate();
    engine::Routine<> UpdateMeshRendererPicture();
    void PublishLocalUser(AvatarModel& model);
    // Whether the model holds the signed-in user, or a write of it awaits the room.
    static bool HoldsLocalUser(const AvatarModel& model);
    // On the owner's copy: a model that no longer holds the user is written again, at once the
    // first time and then after growing pauses while the room goes on refusing.
    void KeepLocalUser(AvatarModel& model);

    // Only the newest picture change applies; an older load is stopped with its request.
    engine::LatestWins pictureUpdate;
    bool picturePending = false;
    // A change event came on the owner's copy: whether it still holds the user is seen in Update,
    // once the change (or the publishing that made it) is whole.
    bool localUserToCheck = false;
    std::optional<double> republishAt;
    double republishPause = 0.0;
    engine::Subscription nameSubscription, pictureSubscription;
};
