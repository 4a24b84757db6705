#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <string>

// Starts other apps of this headset, and hands a launched app a handoff code so that it signs in
// to the same environment without asking. On this machine the "package manager" is the
// installed-apps registry of the settings (engine::platform::AppLauncher).
class AndroidLauncher : public engine::Component {
public:
    static constexpr const char* HANDOFF_EXTRA = "handoffCode";
    // What LaunchInstalled adds to the intent, passed on as extras of these names.
    static constexpr const char* CATEGORY_EXTRA = "Category";
    static constexpr const char* LAUNCHER_CATEGORY = "android.intent.category.LAUNCHER";
    static constexpr const char* ACTION_EXTRA = "Action";
    static constexpr const char* AUTH_ACTION = "com.velkora.orvel3d.auth";
    static constexpr const char* TIMESTAMP_EXTRA = "Timestamp";

    // One or more dot-joined segments, each a letter followed by letters, digits or '_'.
    static bool ValidatePackageName(const std::string& packageName);
    // True when the registry has a launchable program for the package.
    static bool CheckAppInstalled(const std::string& packageName);
    // Starts the package with one string extra; false (logged) when it cannot be started.
    static bool LaunchAppWithParams(const std::string& packageName, const std::string& paramKey,
                                    const std::string& paramValue);
    // Asks the studio for a one-time code for `appId` and launches `packageName` with the
    // handoff code "<environment domain>:<code>". Completes with whether the app was started.
    static engine::Routine<bool> AppHandoff(std::string appId, std::string packageName);

    // Starts the package as the auth launcher does: the launcher category, the auth action, the
    // handoff token and the current UTC time in Unix milliseconds (a 64-bit count), each as an
    // extra. Nothing calls it.
    static void LaunchInstalled(const std::string& packageName, const std::string& handoffToken);
    // The app's persistent data folder (there is no app-specific external folder here).
    static std::string GetAppSpecificDownloadPath();
    // The user's download folder.
    static std::string GetExternalStoragePath();
    // Downloads `url` into the download folder as `fileName`, then hands it to InstallApp.
    engine::Routine<> DownloadFile(std::string url, std::string fileName, std::string packageName,
                                   engine::Handle<engine::ui::Button> button);
    // Installing packages belongs to the system's installer, which this machine does not have.
    static void InstallApp(const std::string& packagePath, const std::string& packageName,
                           engine::Handle<engine::ui::Button> button);
    // False: there is no developer mode setting here.
    static bool IsDeveloperModeEnabled();
};
