#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/launcher/AndroidLauncher.h"

#include "engine/core/Handle.h"
#include "engine/core/Log.h"

void TQXRLaunchFromWeb::Start() {
    StartRoutine(WaitForLaunch());
}

engine::Routine<> TQXRLaunchFromWeb::WaitForLaunch() {
    auto namesAnApp = [] {
        ORVELSyncDevice* sync = ORVELSyncDevice::instance.Get();
        return sync && !sync->launchPackageName.empty();
    };
    co_await engine::WaitUntil{namesAnApp};
    // The sign-in stops wherever it is: its countdown and profile request end here.
    ORVELSyncDevice::instance->StopAllRoutines();
    co_await LaunchApp();
}

engine::Routine<> TQXRLaunchFromWeb::LaunchApp() {
    engine::Handle<ORVELSyncDevice> sync = ORVELSyncDevice::instance;
    std::string packageName = sync->launchPackageName;
    std::string appId = sync->launchAppId;
    std::string listingId = sync->launchListingId;

    bool launched = co_await AndroidLauncher::AppHandoff(appId, packageName);
    if (launched) co_return;
    // Noted only on failure, so that a later shared scene reports no launch that went well.
    launchListingId = listingId;
    engine::log::Error("Could not launch app, continuing with ORVEL3D");
    if (sync) StartRoutine(sync->GetProfile());
}
