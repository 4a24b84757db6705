#pragma once

#include "tools/platform-sim/ServiceRouter.h"

namespace platformsim {

// The studio service: device-code sign-in, PIN refresh, handoff start and complete, the user
// profile and developer images. Every endpoint answers on all three path sets the headset may
// have installed (default, core and alternative).
class StudioService {
public:
    // Registers the studio routes on `router`.
    static void Register(ServiceRouter& router);

private:
    static void Authorize(ServiceCall& call);
    static void DeviceToken(ServiceCall& call);
    static void RefreshWithPin(ServiceCall& call);
    static void HandoffComplete(ServiceCall& call);
    static void HandoffStart(ServiceCall& call);
    static void Profile(ServiceCall& call);
    static void Image(ServiceCall& call);
};

}  // namespace platformsim
