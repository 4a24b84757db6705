/*
 * Takes the user from start-up to the welcome screen. Start tries a handoff code from the launch
 * first, then the PIN screen if a stored refresh token has not expired, and otherwise leaves the
 * device-code screen, where ORVELKeyboard calls StartSync. Each way in sends its request through
 * StudioRequests, stores the new refresh token and publishes the access token and domain in
 * Communications::Connection. GetProfile then fills the welcome screen, unless a device-code
 * answer names a package to launch. In the device-code flow the countdown and the poll chain run
 * side by side and share expirationSeconds.
 */
#include "src/signin/authentication/ORVELSyncDevice.h"

#include "src/signin/authentication/ORVELImageLoader.h"
#include "src/signin/common/HandoffCode.h"
#include "src/signin/common/LocalDateTime.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/ORVELConfiguration.h"
#include "src/signin/connection/StudioAddress.h"
#include "src/signin/connection/StudioRequests.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/Json.h"
#include "engine/platform/AppStorage.h"
#include "engine/platform/LaunchExtras.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Color.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <cstdio>

namespace {

using engine::net::HttpOutcome;

// These helpers skip empty handles, so the flows below can switch any screen element without
// testing first whether the scene has it.
void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Switches the object that carries the component, not the component alone. For a scene object
// handle the plain overload above is chosen, because a non-template function wins over an equally
// good template.
template <typename T>
void SetActive(const engine::Handle<T>& component, bool active) {
    if (component) component->Owner().SetActive(active);
}

// The timer group: the countdown label's parent.
void SetTimerGroupActive(const engine::Handle<engine::ui::Text>& label, bool active) {
    if (!label) return;
    // A label without a parent is switched itself.
    engine::SceneObject* group = label->Owner().Parent();
    (group ? *group : label->Owner()).SetActive(active);
}

void SetText(const engine::Handle<engine::ui::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}

}  // namespace

ORVELSyncDevice::ORVELSyncDevice() = default;
ORVELSyncDevice::~ORVELSyncDevice() = default;

// Stores that were assigned before the wake are kept; otherwise they come from AppStorage if it is
// open. The pointers do not own the stores, so these must outlive this component.
void ORVELSyncDevice::Awake() {
    instance = this;
    if (!preferences && engine::platform::AppStorage::IsOpen()) {
        preferences = &engine::platform::AppStorage::Prefs();
    }
    if (!credentials && engine::platform::AppStorage::IsOpen()) {
        credentials = &engine::platform::AppStorage::Credentials();
    }
}

void ORVELSyncDevice::OnDestroy() {
    // A newer component may have taken over the handle in its own Awake, and then it must stay.
    if (instance.Get() == this) instance.Reset();
}

// Expiry times, cache entries and the age of an extra are all measured on the world's clock, so
// they stay comparable with each other.
engine::WallTime ORVELSyncDevice::Now() const {
    return GetWorld().GetClock().Now();
}

void ORVELSyncDevice::Start() {
    // The steps below use both stores without further tests, so the start ends here if one is
    // missing.
    if (!preferences || !credentials) {
        engine::log::Error("The sign-in has no preferences or credential store");
        return;
    }
    std::string refreshToken = credentials->Lookup(REFRESH_TOKEN_KEY).value_or("");
    // Filled before any branch returns, because ORVELKeyboard reads this cache for its completions
    // and saved-domain buttons on whichever path the sign-in takes.
    urlCache = DomainCache::Parse(preferences->GetString(URL_CACHE_KEY));
    // The start-up's note that it listens for launches; nothing is wrong, so it is no warning.
    engine::log::Info("Registering Receiver");
    std::string handoffCode = engine::platform::LaunchExtras::GetString(HANDOFF_EXTRA).value_or("");

    // A handoff code goes before a stored token. If the exchange fails, HandoffFailed makes the
    // expiry check that is skipped here.
    if (!handoffCode.empty()) {
        StartRoutine(HandoffExchange(std::move(handoffCode)));
        return;
    }
    if (refreshToken.empty()) {
        engine::log::Info(
            "No handoff or refresh token found. Continuing with standard authentication.");
        return;
    }
    engine::log::Info("Refresh token expiration: " +
                      preferences->GetString(REFRESH_TOKEN_EXPIRES_KEY));
    if (StoredExpiryAhead()) {
        ShowPIN();
        return;
    }
    engine::log::Info("Refresh token is expired. Continuing with standard authentication.");
}

bool ORVELSyncDevice::StoredExpiryAhead() const {
    // A missing or unreadable time gives no expiry and counts as expired, which leads to the
    // standard sign-in.
    auto expiry = LocalDateTime::Parse(preferences->GetString(REFRESH_TOKEN_EXPIRES_KEY));
    return expiry && LocalDateTime::AtOrAfter(*expiry, Now());
}

// The domain and name shown come from the preferences kept from earlier sign-ins, since no request
// has been made yet at this point.
void ORVELSyncDevice::ShowPIN() {
    SetActive(syncCanvas, false);
    SetActive(pinCanvas, true);
    std::string domain = preferences ? preferences->GetString(LAST_URL_USED_KEY) : std::string{};
    SetText(pinURL, StudioAddress::DevicesAddress(domain));
    SetText(refreshUserName,
            preferences ? preferences->GetString(LOGGED_IN_USER_NAME_KEY) : std::string{});
}

void ORVELSyncDevice::ShowSync() {
    SetActive(syncCanvas, true);
    SetActive(pinCanvas, false);
}

void ORVELSyncDevice::SetOutlineColor(const std::string& type) {
    // Names match in any case, so "Valid" and "valid" are the same; an unknown name leaves the
    // outline as it is.
    std::string name = engine::ToLowerAscii(type);
    const Color32* chosen = nullptr;
    if (name == "default")
        chosen = &defaultColor;
    else if (name == "selected")
        chosen = &selectedColor;
    else if (name == "invalid")
        chosen = &invalidColor;
    else if (name == "valid")
        chosen = &validColor;
    if (!chosen || !urlInputField) return;
    if (auto* outline = urlInputField->Owner().GetComponent<engine::ui::Outline>()) {
        outline->effectColor =
            engine::ui::Color::FromBytes((*chosen)[0], (*chosen)[1], (*chosen)[2], (*chosen)[3]);
    }
}

std::string ORVELSyncDevice::CountdownLabel(int seconds) {
    char label[32];
    // 125 seconds gives "02:05". Minutes are not carried into hours, so 3600 gives "60:00".
    std::snprintf(label, sizeof label, "%02d:%02d", seconds / 60, seconds % 60);
    return label;
}

// --- Device code -------------------------------------------------------------------------

void ORVELSyncDevice::StartSync(std::string url) {
    // One code request, one countdown and one poll chain at a time: a new request ends the
    // earlier one's, and its answer no longer reaches the screen.
    syncRoutine.Start(*this, Sync(std::move(url)));
}

engine::Routine<> ORVELSyncDevice::Sync(std::string url) {
    SetActive(codeExpiredText, false);
    SetActive(RegenerateButton, false);
    SetActive(syncErrorText, false);
    SetOutlineColor("Default");
    // The countdown and the poll chain are routines of their own, so replacing syncRoutine does
    // not end them. Left running, the old countdown would keep lowering expirationSeconds for the
    // new code, and the old chain could still sign in with the earlier one.
    countdown.Stop();
    pollChain.Stop();
    SetTimerGroupActive(expiratesIn, false);

    auto configuration = ORVELConfiguration::Load();
    if (!configuration) {
        engine::log::Error("The settings asset \"" + std::string(ORVELConfiguration::ASSET_NAME) +
                           "\" is missing");
        co_return;
    }
    std::map<std::string, std::string> body{{"client_id", configuration->sandboxClientID}};
    // The completion is called only when the answer carries a device code. It starts the poll
    // chain, so Sync ends without waiting for the user to approve.
    co_await ORVELAPIRequest(
        url, std::move(body),
        [this](const std::string& domain, const std::string& deviceCode,
               const std::string& clientId) { ORVELAuthTokenGrab(domain, deviceCode, clientId); });
}

// Branches on the kind of answer: success shows the code and starts the countdown, an HTTP error
// is judged by whether the domain is cached, and an unresolved host counts as a wrong entry. Other
// transport errors change nothing more, so the screen keeps the state set before the request.
engine::Routine<> ORVELSyncDevice::ORVELAPIRequest(std::string url,
                                                   std::map<std::string, std::string> body,
                                                   AuthorizeCompletion completion) {
    // Only the client id is taken from the body; a body without one gives an empty id.
    std::string clientId = body["client_id"];
    if (!StudioAddress::BaseUrl(url)) {
        // Not an address: the request refuses it (and says so); the screen stays as reset.
        (void)co_await StudioRequests::DeviceAuthorize(url, clientId);
        co_return;
    }
    // The results of the last attempt are hidden before the request goes out, so they are not
    // taken for the new answer during the wait.
    SetActive(tryAgainButton, false);
    SetActive(syncValidText, false);
    SetActive(connectionErrorText, false);
    SetActive(syncErrorText, false);
    SetActive(noURLArrowPrompt, false);
    SetActive(codeText, false);
    SetActive(instructionText, false);
    engine::net::HttpResponse answer = co_await StudioRequests::DeviceAuthorize(url, clientId);

    if (answer.Succeeded()) {
        SetActive(syncErrorText, false);
        SetOutlineColor("Valid");
        SetActive(syncValidText, true);
        SetActive(instructionText, true);
        auto parsed = engine::net::ParseJson(answer.text);
        // An answer that is no JSON object, or that has no text under "user_code" below, ends here
        // before a countdown or poll is started.
        if (!parsed || !parsed->is_object()) co_return;
        SetActive(noURLArrowPrompt, false);
        auto userCode = engine::net::Find(*parsed, "user_code");
        if (!userCode || !userCode->is_string()) co_return;
        SetText(codeText, userCode->get<std::string>());
        SetActive(codeText, true);
        SetTimerGroupActive(expiratesIn, true);
        // The lifetime is this constant and is not read from the answer. It must be set before the
        // countdown shows it and before the poll chain tests it, or the chain could stop on the
        // remains of an earlier code.
        expirationSeconds = CODE_LIFETIME_SECONDS;
        // A domain enters the cache only after it has returned a user code. The error branch below
        // relies on that when it asks whether the domain is known. The cache is written out at
        // once, so the next start-up can offer the domain.
        urlCache.Use(url, StudioAddress::DevicesAddress(url), Now());
        StorePreference(URL_CACHE_KEY, urlCache.ToJson());
        countdown.Start(*this, Countdown());
        auto deviceCode = engine::net::Find(*parsed, "device_code");
        if (!deviceCode || !deviceCode->is_string()) co_return;
        if (completion) completion(url, deviceCode->get<std::string>(), clientId);
    } else if (answer.IsHttpError()) {
        // A cached domain has handed out a code before, so the error is shown as a connection
        // problem with a retry. For an uncached one the entry itself is marked invalid.
        if (urlCache.Contains(url)) {
            SetActive(tryAgainButton, true);
            SetActive(syncValidText, true);
            SetActive(connectionErrorText, true);
            SetOutlineColor("Valid");
        } else {
            SetActive(syncErrorText, true);
            SetOutlineColor("Invalid");
        }
    } else if (answer.IsTransportError() &&
               answer.error == engine::net::http_error::CANNOT_RESOLVE_HOST) {
        // An unresolved host is marked invalid even when the domain is cached, unlike the HTTP
        // error above.
        SetActive(syncValidText, false);
        SetOutlineColor("Invalid");
        SetActive(syncErrorText, true);
        SetActive(noURLArrowPrompt, true);
        SetActive(instructionText, false);
        SetActive(codeText, false);
    }
}

// Zero is shown for a full second before the code expires: starting at 2, the label reads 00:02,
// 00:01 and 00:00, and the third tick brings the value to -1 and ends the loop. The poll chain
// reads the same field to decide whether to go on.
engine::Routine<> ORVELSyncDevice::Countdown() {
    SetText(expiratesIn, CountdownLabel(expirationSeconds));
    while (true) {
        co_await engine::WaitForSeconds{1.0};
        --expirationSeconds;
        if (expirationSeconds < 0) break;
        SetText(expiratesIn, CountdownLabel(expirationSeconds));
    }
    SetActive(codeExpiredText, true);
    SetActive(RegenerateButton, true);
    SetActive(codeText, false);
    SetTimerGroupActive(expiratesIn, false);
}

void ORVELSyncDevice::ORVELAuthTokenGrab(const std::string& url, const std::string& deviceCode,
                                         const std::string& clientId) {
    // Every poll runs in the same pollChain slot, so starting one replaces the poll before it and
    // Sync can end the chain with a single Stop.
    pollChain.Start(*this, ORVELAuthTokenGrabCoroutine(url, deviceCode, clientId));
}

engine::Routine<> ORVELSyncDevice::ORVELAuthTokenGrabCoroutine(std::string url,
                                                               std::string deviceCode,
                                                               std::string clientId) {
    engine::net::HttpResponse answer =
        co_await StudioRequests::DeviceToken(url, clientId, deviceCode);
    // A request that was never sent ends the chain without a retry.
    if (!answer.sent) co_return;
    if (!answer.Succeeded()) {
        // The test is made as the answer arrives; a code that expires during the wait gets one
        // more poll, whose error ends the chain.
        if (expirationSeconds < 1) co_return;
        // Any HTTP error is taken as "not approved yet" and polled again after 5 seconds; a
        // request that got no answer is repeated after 1 second.
        co_await engine::WaitForSeconds{answer.IsHttpError() ? 5.0 : 1.0};
        // The new coroutine takes the three strings by value, so it has its own copies before
        // pollChain.Start replaces this one.
        ORVELAuthTokenGrab(url, deviceCode, clientId);
        co_return;
    }

    auto tokens = StudioRequests::ReadTokens(answer.text);
    if (!tokens) {
        engine::log::Info("The token answer is not a JSON object");
        co_return;
    }
    // Both tokens must be there before anything is stored, so an incomplete answer leaves the data
    // of an earlier sign-in untouched.
    if (tokens->access_token.empty() || tokens->refresh_token.empty()) {
        engine::log::Info("The token answer lacks \"access_token\" or \"refresh_token\"");
        co_return;
    }
    accessToken = tokens->access_token;
    // The token, its expiry and the domain belong together at a later start: Start looks for the
    // token, StoredExpiryAhead tests the time, and PinRefresh sends the token to this domain.
    StoreRefreshToken(tokens->refresh_token);
    StoreExpiry();
    StorePreference(LAST_URL_USED_KEY, url);
    engine::log::Info("Refresh token set with expiration of: " +
                      preferences->GetString(REFRESH_TOKEN_EXPIRES_KEY));
    // Published before GetProfile starts, whose request is handed the access token but no domain.
    Communications::Connection::AccessToken = accessToken;
    Communications::Connection::env = url;
    launchAppId = tokens->appId;
    launchListingId = tokens->listingId;
    launchPackageName = tokens->packageName;
    // A token that names an app hands the user to it: TQXRLaunchFromWeb takes over and asks for
    // the profile only if the launch fails. Asked for here, a quick answer could show the welcome
    // screen before the launcher had stopped the sign-in.
    if (launchPackageName.empty()) StartRoutine(GetProfile());
}

void ORVELSyncDevice::StoreRefreshToken(const std::string& refreshToken) {
    // A failed store is only logged. The access token is held in memory, so the current sign-in
    // goes on.
    auto stored = credentials->Store(REFRESH_TOKEN_KEY, refreshToken);
    if (!stored) engine::log::Error("The refresh token could not be stored: " + stored.ErrorText());
}

void ORVELSyncDevice::StorePreference(const char* key, const std::string& value) {
    if (!preferences) return;
    // The sign-in goes on without it; the next start-up will not find what was not stored.
    engine::Status stored = preferences->SetString(key, value);
    if (!stored)
        engine::log::Error(std::string("The preference \"") + key +
                           "\" could not be stored: " + stored.ErrorText());
}

void ORVELSyncDevice::StoreExpiry() {
    // The lifetime is a constant counted from now, not a value from the token answer. The text
    // written here is what StoredExpiryAhead parses again.
    engine::WallTime expiry = LocalDateTime::AddSeconds(Now(), REFRESH_TOKEN_LIFETIME_SECONDS);
    StorePreference(REFRESH_TOKEN_EXPIRES_KEY, LocalDateTime::Format(expiry));
}

// --- PIN ---------------------------------------------------------------------------------

void ORVELSyncDevice::RefreshWithPIN() {
    // A second press while a renewal runs is ignored, so the same stored refresh token is not sent
    // twice at once.
    if (pinRefreshInFlight) return;
    std::string pin = pinInputField ? pinInputField->Text() : std::string{};
    // Set before the routine starts, because one that ends at once clears the flag again. Set
    // afterwards, it would stay true and block every later try.
    pinRefreshInFlight = true;
    StartRoutine(PinRefresh(std::move(pin)));
}

engine::Routine<> ORVELSyncDevice::PinRefresh(std::string pin) {
    // The destructor clears the flag on every way out of the routine: each co_return, the normal
    // end, and the destruction of the coroutine while it is suspended.
    struct InFlight {
        bool& flag;
        ~InFlight() { flag = false; }
    } inFlight{pinRefreshInFlight};

    // The domain comes from the preferences and not from the input field, since the stored refresh
    // token belongs to the domain that was saved with it.
    std::string domain = preferences->GetString(LAST_URL_USED_KEY);
    auto configuration = ORVELConfiguration::Load();
    if (!configuration) {
        engine::log::Error("The settings asset \"" + std::string(ORVELConfiguration::ASSET_NAME) +
                           "\" is missing");
        co_return;
    }
    std::string refreshToken = credentials->Lookup(REFRESH_TOKEN_KEY).value_or("");
    engine::net::HttpResponse answer = co_await StudioRequests::RefreshWithPin(
        domain, configuration->sandboxClientID, refreshToken, std::move(pin));
    if (answer.Succeeded()) {
        auto tokens = StudioRequests::ReadTokens(answer.text);
        // An answer without both tokens stores nothing and leaves the PIN screen and the old
        // refresh token in place.
        if (!tokens || tokens->access_token.empty() || tokens->refresh_token.empty()) co_return;
        accessToken = tokens->access_token;
        StoreRefreshToken(tokens->refresh_token);
        StoreExpiry();
        engine::log::Info("Refresh token set with expiration of: " +
                          preferences->GetString(REFRESH_TOKEN_EXPIRES_KEY));
        Communications::Connection::AccessToken = accessToken;
        // The saved domain needs no update here, as it was read from the preferences above.
        Communications::Connection::env = domain;
        SetActive(incorrectPin, false);
        if (pinInputField) {
            if (auto* outline = pinInputField->Owner().GetComponent<engine::ui::Outline>()) {
                outline->SetEnabled(false);
            }
        }
        StartRoutine(GetProfile());
    } else if (answer.IsHttpError()) {
        auto code = StudioRequests::ReadErrorCode(answer.text);
        // Only this error code keeps the user on the PIN screen for another try. Any other HTTP
        // error, also one whose code cannot be read, goes to the device-code screen.
        if (code && *code == WRONG_PIN_CODE) {
            SetActive(incorrectPin, true);
            if (pinInputField) {
                if (auto* outline = pinInputField->Owner().GetComponent<engine::ui::Outline>()) {
                    outline->SetEnabled(true);
                }
            }
        } else {
            ShowSync();
        }
    }
    // Without an answer the PIN screen stays; the request has logged why.
}

// --- Handoff -----------------------------------------------------------------------------

engine::Routine<> ORVELSyncDevice::HandoffExchange(std::string handoffCode) {
    // The code itself names the domain that will receive the client id and secret. Read is
    // therefore given the domains listed in the settings, and a code it refuses ends in
    // HandoffFailed before any request is sent.
    auto handoff = HandoffCode::Read(
        handoffCode, engine::platform::Settings::Current()->TrustedHandoffDomains());
    if (!handoff) {
        engine::log::Error(
            "The handoff code is malformed or names an environment that is not trusted");
        HandoffFailed({});
        co_return;
    }
    auto configuration = ORVELConfiguration::Load();
    if (!configuration) {
        engine::log::Error("The settings asset \"" + std::string(ORVELConfiguration::ASSET_NAME) +
                           "\" is missing");
        HandoffFailed({});
        co_return;
    }
    engine::net::HttpResponse answer = co_await StudioRequests::HandoffComplete(
        handoff->domain, handoff->code, configuration->sandboxClientID,
        configuration->sandboxClientSecret);
    // Transport failures and HTTP errors both take the fallback; the answer's text is passed on
    // for the debug display.
    if (!answer.Succeeded()) {
        HandoffFailed(answer.text);
        co_return;
    }
    auto tokens = StudioRequests::ReadTokens(answer.text);
    if (!tokens) {
        engine::log::Error("The handoff answer is not a JSON object");
        co_return;
    }
    if (tokens->access_token.empty() || tokens->refresh_token.empty()) {
        engine::log::Error("The handoff answer lacks \"access_token\" or \"refresh_token\"");
        co_return;
    }
    accessToken = tokens->access_token;
    StoreRefreshToken(tokens->refresh_token);
    // The stored refresh token now belongs to this domain; a later PIN renewal must go there.
    StorePreference(LAST_URL_USED_KEY, handoff->domain);
    Communications::Connection::AccessToken = accessToken;
    Communications::Connection::env = handoff->domain;
    StartRoutine(GetProfile());
}

// Falls back to the PIN screen if the stored expiry lies ahead, else the current screen stays for
// the standard sign-in. The body is empty when the failure came before any request, and it is
// shown only with _debug set.
void ORVELSyncDevice::HandoffFailed(const std::string& body) {
    if (_debug && ErrorText) ErrorText->text = body;
    if (StoredExpiryAhead()) {
        ShowPIN();
        return;
    }
    engine::log::Info("Refresh token is expired. Continuing with standard authentication.");
}

// --- Profile and welcome -----------------------------------------------------------------

engine::Routine<> ORVELSyncDevice::GetProfile() {
    engine::net::HttpResponse answer = co_await StudioRequests::UserProfile(accessToken);
    // Without a profile the screen stays as it is; the tokens already stored are kept.
    if (!answer.Succeeded()) co_return;
    auto profile = ORVELProfile::FromJson(std::string_view(answer.text));
    if (!profile) {
        engine::log::Error("The profile answer cannot be read: " + profile.ErrorText());
        co_return;
    }
    Communications::Connection::userProfile = *profile;
    auto parsed = engine::net::ParseJson(answer.text);
    // The type is read from the raw answer. An answer without "userType" counts as "commercial".
    auto userType = parsed ? engine::net::Find(*parsed, "userType") : std::nullopt;
    Communications::Connection::envType =
        userType ? engine::net::TextOf(*parsed, "userType") : std::string("commercial");
    // Started as a separate routine so that the wait below runs beside it and limits how long the
    // picture can hold up the user. A picture that arrives after half a second enables the button
    // then; one that takes 8 seconds leaves it to this routine to enable it after 2.
    StartRoutine(PopulateProfile(*profile));
    co_await engine::WaitForSeconds{2.0};
    if (continueButton) continueButton->interactable = true;
}

engine::Routine<> ORVELSyncDevice::PopulateProfile(ORVELProfile profile) {
    SetActive(syncCanvas, false);
    SetActive(pinCanvas, false);
    SetActive(welcomeCanvas, true);
    std::string name = profile.firstName.value_or("") + " " + profile.lastName.value_or("");
    SetText(profileNameText, name);
    // Kept for ShowPIN, which shows this name at a later start before any profile has been
    // fetched.
    StorePreference(LOGGED_IN_USER_NAME_KEY, name);
    Communications::Connection::userProfile = profile;
    engine::log::Info(Communications::Connection::envType);

    // Remembers the texture shown before the request, so the wait below can tell a newly delivered
    // one from it.
    std::shared_ptr<engine::av::Texture> noted = profilePicture ? profilePicture->texture : nullptr;
    std::shared_ptr<engine::av::Texture> shown;
    // A missing id becomes -1 and goes straight to the default picture; 0 is a usable id.
    int picture = profile.profilePicId.value_or(-1);
    if (picture >= 0 && profilePicture) {
        std::string key = std::to_string(picture);
        engine::Handle<ORVELImageLoader> loader = ORVELImageLoader::Instance();
        // Must be read before the request is made. If the key has failed twice already, the count
        // of 2 does not end the wait, but a rise to 3 does.
        int failuresBefore = loader ? loader->FailureCount(key) : 0;
        ORVELImageLoader::PopulateImage(key, profilePicture);
        engine::Handle<engine::ui::RawImage> image = profilePicture;
        // A picture that never comes (no loader, a failed fetch) leaves the default picture.
        co_await engine::WaitUntil{[image, noted, loader, key, failuresBefore] {
            if (!image) return true;
            // A texture other than the noted one is the new picture. The same one is accepted only
            // if the key is cached, which covers a profile shown again with an unchanged picture.
            if (image->texture && (image->texture != noted || (loader && loader->IsCached(key)))) {
                return true;
            }
            // The wait also ends if the loader is destroyed, since nothing could then deliver the
            // picture.
            return !loader || loader->FailureCount(key) > failuresBefore;
        }};
        if (profilePicture && profilePicture->texture) shown = profilePicture->texture;
    }
    if (!shown) {
        shown = defaultProfilePic;
        // Assigned again because PopulateImage cleared the element's texture when it took the
        // request.
        if (profilePicture) profilePicture->texture = defaultProfilePic;
    }
    // The shared profile may have been reset during the wait, so it is tested again before the
    // picture is attached.
    if (Communications::Connection::userProfile) {
        Communications::Connection::userProfile->profilePicData = shown;
    }
    if (continueButton) continueButton->interactable = true;
}

// --- Other -------------------------------------------------------------------------------

std::optional<std::string> ORVELSyncDevice::GetExtraWithinFiveMinutes() {
    // Declared outside the try block, so an extra that was already read is still returned if a
    // later step throws.
    std::optional<std::string> extra;
    try {
        engine::platform::Preferences shared(engine::platform::Settings::Current()->DataFolder() /
                                             "MyPrefs.json");
        if (shared.HasKey("Time")) {
            std::string time = shared.GetString("Time");
            auto written = LocalDateTime::Parse(time);
            // An unreadable time cannot show the extra is fresh: it is a failure, and nothing
            // has been read yet.
            if (!written) {
                engine::log::Warning("Could not retrieve handoff token: the time " + time +
                                     " cannot be read");
                return std::nullopt;
            }
            auto now = Now();
            // The limit is five minutes: an extra exactly 300000 ms old still passes and one of
            // 300001 ms is dropped. A dropped extra stays in the file, as the return comes before
            // the deletes.
            if (now.utc - written->utc > std::chrono::milliseconds(300000)) {
                engine::log::Warning("Nulled extra out for " + time);
                return std::nullopt;
            }
        }
        if (shared.HasKey("Extra")) {
            extra = shared.GetString("Extra");
            // The extra was read: it is returned even when the store keeps it.
            engine::Status removed = shared.DeleteKey("Extra");
            // Both keys are removed so the extra is handed out once. The time goes only after the
            // extra has been deleted, so an extra that could not be removed keeps its time and
            // still goes through the age check.
            if (removed) removed = shared.DeleteKey("Time");
            if (!removed)
                engine::log::Warning("Could not retrieve handoff token: " + removed.ErrorText());
        }
    } catch (const std::exception& error) {
        engine::log::Warning(std::string("Could not retrieve handoff token: ") + error.what());
    }
    return extra;
}

// The map is held by shared pointer, so it stays alive until the answer arrives even if the caller
// has let go of it.
engine::Routine<> ORVELSyncDevice::ORVELDeveloperImageRequest(std::shared_ptr<TextureMap> map,
                                                              std::string dicKey,
                                                              std::string imageKey) {
    engine::net::HttpResponse answer =
        co_await StudioRequests::DeveloperImage(accessToken, imageKey);
    if (!answer.Succeeded()) co_return;
    if (answer.text.empty()) {
        engine::log::Error("The answer carried no image data NO BINARY");
        co_return;
    }
    // Tested after the request, because another one may have filled the same key during the wait;
    // the first texture stored is kept.
    if (map->contains(dicKey)) co_return;
    auto texture = std::make_shared<engine::av::Texture>(128, 128);
    // A view into the answer's text, not a copy, so it is valid only as long as the answer lives
    // in this routine.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.text.data());
    texture->LoadImage({bytes, answer.text.size()});
    (*map)[dicKey] = std::move(texture);
}
