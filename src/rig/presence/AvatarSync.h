#pragma once

#include "src/rig/realtime/AvatarModel.h"

#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/realtime/RealtimeComponent.h"
#include "engine/render/Forward.h"
#include "engine/ui/Forward.h"

#include <cstdint>
#include <string>

class ORVELProfile;

// Shows a user's display name and profile picture on each copy of their avatar. The owner's copy
// publishes the signed-in user into the avatar model once per binding; every copy follows the
// model's changes.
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

    // Only the newest picture change applies; an older load is stopped with its request.
    engine::LatestWins pictureUpdate;
    bool picturePending = false;
    engine::Subscription nameSubscription, pictureSubscription;
};
