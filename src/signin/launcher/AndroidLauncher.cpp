#include "src/signin/launcher/AndroidLauncher.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/HubLookup.h"
#include "src/signin/connection/SecretRedaction.h"
#include "src/signin/connection/StudioAddress.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/Json.h"
#include "engine/net/Url.h"
#include "engine/platform/AppLauncher.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {

// Built anew on each call, so a change in the settings' registry is seen by the next lookup.
engine::platform::AppLauncher Launcher() {
    return engine::platform::AppLauncher(engine::platform::Settings::Current()->LauncherRegistry());
}

// Compares ASCII ranges directly, so the result does not depend on the locale and bytes of
// non-ASCII letters are refused.
bool IsLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool IsSegmentCharacter(char character) {
    return IsLetter(character) || (character >= '0' && character <= '9') || character == '_';
}

// A plain file name: no folder part, and not "." or "..".
bool IsPlainFileName(const std::string& name) {
    // A NUL inside the name is refused because system calls end a path at the first NUL, which
    // would make the file's real name differ from the checked one.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// One pass with a flag that is true while a segment still needs its first letter. "com.a_1"
// passes; "com..a" fails at the second dot and "com.1a" at the digit, since neither is a letter.
bool AndroidLauncher::ValidatePackageName(const std::string& packageName) {
    bool segmentStart = true;
    for (char character : packageName) {
        if (segmentStart) {
            if (!IsLetter(character)) return false;
            segmentStart = false;
        } else if (character == '.') {
            segmentStart = true;
        } else if (!IsSegmentCharacter(character)) {
            return false;
        }
    }
    // The flag is still true for empty text and after a trailing dot, so both "" and "com." are
    // refused here.
    return !segmentStart;
}

bool AndroidLauncher::CheckAppInstalled(const std::string& packageName) {
    return Launcher().FindLaunchIntent(packageName).has_value();
}

bool AndroidLauncher::LaunchAppWithParams(const std::string& packageName,
                                          const std::string& paramKey,
                                          const std::string& paramValue) {
    // The lookup is repeated here even if CheckAppInstalled was called before, because the
    // registry may have changed in between.
    auto intent = Launcher().FindLaunchIntent(packageName);
    if (!intent) {
        engine::log::Error("Launch intent not found for package: " + packageName);
        return false;
    }
    auto started = Launcher().Start(*intent, {{paramKey, paramValue}});
    if (!started) {
        engine::log::Error("Error launching app: " + started.ErrorText());
        return false;
    }
    return true;
}

// Every failure completes with false, so the caller cannot tell which step failed; the log tells
// only for some of them.
engine::Routine<bool> AndroidLauncher::AppHandoff(std::string appId, std::string packageName) {
    using engine::net::HttpOutcome;
    // The app id is percent-encoded, so it can only ever be the value of "appId".
    auto base = StudioAddress::BaseUrl(Communications::Connection::env);
    if (!base) {
        engine::log::Error(": Error: " + std::string(engine::net::http_error::INVALID_ADDRESS));
        engine::log::Error(": HTTP Error: ");
        co_return false;
    }
    engine::net::HttpResponse response = co_await HubLookup::BearerGet(
        *base + "/orvel2-api/device/handoff/start?appId=" + engine::net::PercentEncode(appId));

    // Only success leaves the switch; the other outcomes log the error and the redacted body, then
    // finish the routine.
    switch (response.outcome) {
        case HttpOutcome::Success:
            break;
        case HttpOutcome::ProtocolError:
            engine::log::Error(": HTTP Error: " + response.error);
            engine::log::Error(": HTTP Error: " + RedactSecrets(response.text));
            co_return false;
        case HttpOutcome::ConnectionError:
        case HttpOutcome::DataProcessingError:
            engine::log::Error(": Error: " + response.error);
            engine::log::Error(": HTTP Error: " + RedactSecrets(response.text));
            co_return false;
    }
    // An answer that is not a JSON object ends the handoff without a log line, as does a package
    // name that fails validation below.
    auto answer = engine::net::ParseJson(response.text);
    if (!answer || !answer->is_object()) co_return false;
    // With the environment "example.org" and the code "K7" the extra is "example.org:K7", so the
    // launched app learns the domain along with the code.
    std::string handoffCode =
        Communications::Connection::env + ":" + engine::net::TextOf(*answer, "code");
    if (!ValidatePackageName(packageName)) co_return false;
    co_return LaunchAppWithParams(packageName, HANDOFF_EXTRA, handoffCode);
}

void AndroidLauncher::LaunchInstalled(const std::string& packageName,
                                      const std::string& handoffToken) {
    auto intent = Launcher().FindLaunchIntent(packageName);
    if (!intent) {
        engine::log::Error("No launch intent found for package: " + packageName);
        return;
    }
    // The launcher starts programs with string extras only: the intent's category and action
    // travel as extras of their own, and the time as the decimal text of a 64-bit count.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    auto started = Launcher().Start(*intent, {{CATEGORY_EXTRA, LAUNCHER_CATEGORY},
                                              {ACTION_EXTRA, AUTH_ACTION},
                                              {HANDOFF_EXTRA, handoffToken},
                                              {TIMESTAMP_EXTRA, std::to_string(now)}});
    if (!started) engine::log::Error("Error launching app: " + started.ErrorText());
}

std::string AndroidLauncher::GetAppSpecificDownloadPath() {
    return engine::platform::Settings::Current()->DataFolder().string();
}

std::string AndroidLauncher::GetExternalStoragePath() {
    // Without HOME the result is "/tmp/Downloads". The folder is only named here, not created.
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home ? home : "/tmp") / "Downloads").string();
}

engine::Routine<> AndroidLauncher::DownloadFile(std::string url, std::string fileName,
                                                std::string packageName,
                                                engine::Handle<engine::ui::Button> button) {
    // Disabled before the first wait, so a second press cannot start the same download. The handle
    // is tested again at each use because the button may be gone after the await.
    if (button) button->interactable = false;
    std::filesystem::path folder = GetAppSpecificDownloadPath();
    std::error_code ignored;
    // The error_code overload does not throw on a file system error. The result is ignored, so a
    // folder that could not be created is not reported at this point.
    std::filesystem::create_directories(folder, ignored);
    // The name is joined to the folder below, so a slash or ".." in it could lead outside that
    // folder. The button is already disabled here, so this exit has to enable it again.
    if (!IsPlainFileName(fileName)) {
        engine::log::Error("Error downloading file: the file name is not a plain name");
        if (button) button->interactable = true;
        co_return;
    }
    std::filesystem::path target = folder / fileName;
    engine::net::HttpOperation operation =
        engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Download(url, target));
    co_await operation;
    // The reference stays valid because the operation lives in this routine's frame until the end.
    const engine::net::HttpResponse& response = operation.Response();
    if (response.Succeeded()) {
        InstallApp(target.string(), packageName, button);
    } else {
        engine::log::Error("Error downloading file: " + response.error);
        // Enabled again so that the user can retry after a failed download.
        if (button) button->interactable = true;
    }
}

void AndroidLauncher::InstallApp(const std::string&, const std::string&,
                                 engine::Handle<engine::ui::Button>) {}

bool AndroidLauncher::IsDeveloperModeEnabled() {
    return false;
}
