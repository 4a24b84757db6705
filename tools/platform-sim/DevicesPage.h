#pragma once

#include "tools/platform-sim/ServiceRouter.h"

namespace platformsim {

// The devices page a person opens in a browser to confirm the code the headset shows: a form
// with the user code and the user of this environment to sign in as.
class DevicesPage {
public:
    static void Register(ServiceRouter& router);

private:
    static void Form(ServiceCall& call);
    static void Approve(ServiceCall& call);
};

}  // namespace platformsim
