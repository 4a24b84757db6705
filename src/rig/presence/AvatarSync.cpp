#include "src/rig/presence/AvatarSync.h"

#include "src/hub/listings/RichText.h"
#include "src/signin/authentication/ORVELImageLoader.h"
#include "src/signin/common/ORVELProfile.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Clock.h"
#include "engine/core/GrowingPause.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"

#include <memory>

namespace {

constexpr std::int32_t NO_PICTURE = -1;
// A room that keeps refusing the user's own avatar (one full of keys) is not asked every frame.
constexpr double FIRST_REPUBLISH_PAUSE_SECONDS = 1.0;
constexpr double LONGEST_REPUBLISH_PAUSE_SECONDS = 8.0;

}  // namespace

std::string AvatarSync::DisplayName(const ORVELProfile& profile) {
    std::string name;
    if (profile.prefix && !profile.prefix->empty()) name = *profile.prefix + " ";
    return name + profile.firstName.value_or("") + " " + profile.lastName.value_or("");
}

void AvatarSync::SetPlayerName(const std::string& value) {
    if (AvatarModel* model = Model()) model->playerName.Set(value);
}

void AvatarSync::SetProfilePicture(std::int32_t value) {
    if (AvatarModel* model = Model()) model->profilePictureID.Set(value);
}

void AvatarSync::OnRealtimeModelReplaced(AvatarModel*, AvatarModel* currentModel) {
    nameSubscription.Reset();
    pictureSubscription.Reset();
    // A picture of the model left behind is no longer this avatar's.
    picturePending = false;
    pictureUpdate.Stop();
    localUserToCheck = false;
    republishAt.reset();
    republishPause = 0.0;
    if (!currentModel) return;

    bool owned = currentModel->IsOwnedLocallyInHierarchy();
    nameSubscription = currentModel->playerNameDidChange.Subscribe(
        [this](AvatarModel& model, const engine::realtime::RealtimeString& value) {
            PlayerNameDidChange(model, value);
        });
    pictureSubscription = currentModel->profilePictureIDDidChange.Subscribe(
        [this](AvatarModel& model, const std::int32_t& value) {
            ProfilePictureIDDidChange(model, value);
        });
    if (owned) {
        PublishLocalUser(*currentModel);
    } else if (currentModel->profilePictureID.Get() > 0) {
        // The room filled this copy before binding it, so no change event brings a late
        // joiner the picture of a user already here.
        StartPictureUpdate();
    }
    // The room may have filled the name before binding, a peer's or, after a rejoin, the
    // owner's own (which publishing again leaves as it is, so no change event comes).
    UpdatePlayerName();
}

void AvatarSync::PublishLocalUser(AvatarModel& model) {
    const auto& profile = Communications::Connection::userProfile;
    if (!profile) {
        engine::log::Warning("AvatarSync: no signed-in profile to publish");
        return;
    }
    model.playerName.Set(DisplayName(*profile));
    if (!profile->profilePicData) return;
    std::int32_t id = profile->profilePicId.value_or(NO_PICTURE);
    if (id == model.profilePictureID.Get()) {
        // Writing the value the copy starts with fires nothing; the user still sees their own
        // picture here. Other headsets cannot tell it from an unwritten one.
        if (id != NO_PICTURE) StartPictureUpdate();
        return;
    }
    model.profilePictureID.Set(id);
}

bool AvatarSync::HoldsLocalUser(const AvatarModel& model) {
    const auto& profile = Communications::Connection::userProfile;
    if (!profile) return true;
    const bool name =
        model.playerName.PendingConfirmation() || model.playerName.Get() == DisplayName(*profile);
    // The picture is published once it has loaded.
    const bool picture = !profile->profilePicData || model.profilePictureID.PendingConfirmation() ||
                         model.profilePictureID.Get() == profile->profilePicId.value_or(NO_PICTURE);
    return name && picture;
}

void AvatarSync::KeepLocalUser(AvatarModel& model) {
    const double now = GetWorld().GetClock().RealSeconds();
    if (localUserToCheck) {
        localUserToCheck = false;
        if (!republishAt && !HoldsLocalUser(model)) {
            republishAt = now + republishPause;
            republishPause = engine::GrowingPause(republishPause, FIRST_REPUBLISH_PAUSE_SECONDS,
                                                  LONGEST_REPUBLISH_PAUSE_SECONDS);
        }
    }
    if (!republishAt || now < *republishAt) return;
    republishAt.reset();
    PublishLocalUser(model);
}

void AvatarSync::PlayerNameDidChange(AvatarModel& model,
                                     const engine::realtime::RealtimeString& value) {
    if (model.IsOwnedLocallyInHierarchy()) localUserToCheck = true;
    if (value && !value->empty()) UpdatePlayerName();
}

void AvatarSync::ProfilePictureIDDidChange(AvatarModel& model, const std::int32_t& value) {
    if (model.IsOwnedLocallyInHierarchy()) localUserToCheck = true;
    if (value != NO_PICTURE) StartPictureUpdate();
}

void AvatarSync::UpdatePlayerName() {
    AvatarModel* model = Model();
    engine::ui::Text* tag = _nameTag.Get();
    if (!model || !tag) return;
    // The name is the peer's own text; it must not open tags on this headset.
    tag->text = RichText::Escape(model->playerName.Get().value_or(""));
}

void AvatarSync::StartPictureUpdate() {
    // Binding and change events arrive inside the room client's own step, whose routines are not
    // this avatar's; the update starts on this component's next frame.
    picturePending = true;
}

void AvatarSync::Update() {
    if (AvatarModel* model = Model(); model && (localUserToCheck || republishAt)) {
        KeepLocalUser(*model);
    }
    if (!picturePending) return;
    picturePending = false;
    pictureUpdate.Start(*this, UpdateMeshRendererPicture());
}

engine::Routine<> AvatarSync::UpdateMeshRendererPicture() {
    AvatarModel* model = Model();
    engine::render::MeshRenderer* renderer = _profilePicture.Get();
    if (!model || !renderer) co_return;
    std::int32_t id = model->profilePictureID.Get();
    engine::log::Info("Get profile picture " + std::to_string(id));

    std::shared_ptr<engine::render::Material> current = renderer->FirstMaterial();
    auto copy = current ? std::make_shared<engine::render::Material>(*current)
                        : std::make_shared<engine::render::Material>();
    copy->name = std::to_string(id);
    if (id >= 0) {
        copy->baseColorTexture = co_await ORVELImageLoader::PopulateImage(std::to_string(id));
    }

    // The owner is alive when this resumes; its model and renderer may have gone.
    model = Model();
    renderer = _profilePicture.Get();
    if (!model || !renderer) co_return;
    engine::log::Info("Received " + std::to_string(model->profilePictureID.Get()) +
                      ", setting image");
    renderer->materials = {copy};
}
