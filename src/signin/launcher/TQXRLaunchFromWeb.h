#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <optional>
#include <string>

// Watches the sign-in: when a device-code token answer names an app, it stops the sign-in and
// launches that app with a fresh handoff code instead; when the launch fails it falls back to
// the profile and the welcome screen.
class TQXRLaunchFromWeb : public engine::Component {
public:
    // The listing of the app whose launch failed last; none while no launch has failed. The
    // model space reports a failed launch when it is set.
    static inline std::optional<std::string> launchListingId;

protected:
    void Start() override;

private:
    engine::Routine<> WaitForLaunch();
    engine::Routine<> LaunchApp();
};
