#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

class ORVELTransportOutput;
class ORVELVignette;

// Moves the user to a marked destination: fades out (locomotion off meanwhile), and once the
// vignette has faded out, recenters the rig on the destination, fades in and gives locomotion
// back. Without a destination or a vignette the user is never left faded out or unable to move:
// the rig stays where it is, the view fades in (when it can) and locomotion comes back, with a
// warning.
class ORVELTransportPlayer : public engine::Component {
public:
    bool transportPlayer = false;
    engine::Handle<engine::SceneObject> player;
    engine::Handle<ORVELVignette> playerVignette;
    engine::Handle<engine::SceneObject> playerLocomotion;
    engine::Handle<ORVELTransportOutput> transportOutput;
    bool disableLocomotionOnTransport = true;

    void TransportPlayer();
    void FindPlayer();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;

private:
    void GiveLocomotionBack();
};
