#pragma once

#include "src/signin/common/DomainCache.h"
#include "src/signin/common/ORVELProfile.h"
#include "src/signin/connection/EndpointTable.h"

#include "engine/av/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/platform/Forward.h"
#include "engine/ui/Forward.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The sign-in component of the sign-in scene. On its first frame it decides the first screen
// from what earlier sign-ins stored and from a handoff code in the launch extras; then it signs
// in by device code (the domain screen), by PIN (the PIN screen) or by handoff, fetches the
// profile and shows the welcome screen. Tokens, PINs, codes and secrets are never logged.
class ORVELSyncDevice : public engine::Component {
public:
    using TextureMap = std::map<std::string, std::shared_ptr<engine::av::Texture>>;
    using Color32 = std::array<std::uint8_t, 4>;
    // Takes the domain, the device code and the client id of an authorize answer.
    using AuthorizeCompletion =
        std::function<void(const std::string&, const std::string&, const std::string&)>;

    static constexpr const char* REFRESH_TOKEN_KEY = "refreshToken";
    static constexpr const char* REFRESH_TOKEN_EXPIRES_KEY = "refreshTokenExpires";
    static constexpr const char* LAST_URL_USED_KEY = "lastUrlUsed";
    static constexpr const char* LOGGED_IN_USER_NAME_KEY = "loggedInUserName";
    static constexpr const char* URL_CACHE_KEY = "urlCache";
    static constexpr const char* HANDOFF_EXTRA = "handoffCode";
    static constexpr int CODE_LIFETIME_SECONDS = 600;
    static constexpr long long REFRESH_TOKEN_LIFETIME_SECONDS = 86400;
    static constexpr long long WRONG_PIN_CODE = 4011;

    // The component created last.
    static inline engine::Handle<ORVELSyncDevice> instance;
    // The studio's path set, shared by every sign-in request and read each time one is built.
    // The default set is in place before any request; an endpoint component replaces it whole.
    static inline EndpointTable::Map apiReference = EndpointTable::DefaultSet();

    ORVELSyncDevice();
    ~ORVELSyncDevice() override;

    // The domain screen.
    engine::Handle<engine::SceneObject> syncCanvas;
    engine::Handle<engine::ui::InputField> urlInputField;
    engine::Handle<engine::SceneObject> syncErrorText;
    engine::Handle<engine::SceneObject> syncValidText;
    Color32 defaultColor{170, 174, 177, 255};
    Color32 selectedColor{0, 187, 201, 255};
    Color32 invalidColor{240, 68, 56, 255};
    Color32 validColor{23, 178, 106, 255};
    engine::Handle<engine::SceneObject> noURLArrowPrompt;
    engine::Handle<engine::SceneObject> instructionText;
    engine::Handle<engine::ui::Text> codeText;
    // The countdown label; its parent is the timer group.
    engine::Handle<engine::ui::Text> expiratesIn;
    engine::Handle<engine::SceneObject> codeExpiredText;
    engine::Handle<engine::SceneObject> RegenerateButton;
    engine::Handle<engine::SceneObject> connectionErrorText;
    engine::Handle<engine::SceneObject> tryAgainButton;
    // The PIN screen.
    engine::Handle<engine::SceneObject> pinCanvas;
    engine::Handle<engine::ui::InputField> pinInputField;
    engine::Handle<engine::ui::Text> refreshUserName;
    engine::Handle<engine::SceneObject> incorrectPin;
    engine::Handle<engine::ui::Text> pinURL;
    // The welcome screen.
    engine::Handle<engine::SceneObject> welcomeCanvas;
    engine::Handle<engine::ui::Text> profileNameText;
    engine::Handle<engine::ui::RawImage> profilePicture;
    std::shared_ptr<engine::av::Texture> defaultProfilePic;
    engine::Handle<engine::ui::Button> continueButton;
    // Debug output of a failed handoff exchange.
    engine::Handle<engine::ui::Text> ErrorText;
    bool _debug = false;

    // The stores; the app's own (AppStorage) unless a test set others before the first frame.
    engine::platform::Preferences* preferences = nullptr;
    engine::platform::CredentialStore* credentials = nullptr;

    // The token of the latest arrival, sent with the profile and developer-image requests.
    std::string accessToken;
    // Seconds left on the shown code.
    int expirationSeconds = 0;
    engine::LatestWins countdown;
    std::string launchAppId;
    std::string launchListingId;
    std::string launchPackageName;
    DomainCache urlCache;

    // Asks for a device code for `url`, superseding a request, countdown and poll chain still
    // running for an earlier one. The keyboard's Enter and the saved-domain buttons call it.
    void StartSync(std::string url);
    // The code request: resets the domain screen, ends the earlier code's countdown and polls,
    // and sends the device authorize request. Start it through StartSync.
    engine::Routine<> Sync(std::string url);
    // The device authorize request for `url` with `body`'s "client_id"; on success shows the
    // code, starts the countdown and calls `completion`.
    engine::Routine<> ORVELAPIRequest(std::string url, std::map<std::string, std::string> body,
                                      AuthorizeCompletion completion);
    // Starts one token poll (the first of a poll chain for this device code).
    void ORVELAuthTokenGrab(const std::string& url, const std::string& deviceCode,
                            const std::string& clientId);
    // One token poll; an error answer starts the next poll after 5 s (1 s without an answer)
    // while the code has not expired.
    engine::Routine<> ORVELAuthTokenGrabCoroutine(std::string url, std::string deviceCode,
                                                  std::string clientId);
    // Whether a poll chain runs: a poll waits for its answer or for the next poll.
    bool IsPolling() const { return pollChain.IsRunning(); }

    // "Default", "Selected", "Invalid" or "Valid" (any case) colours the domain field's outline.
    void SetOutlineColor(const std::string& type);
    void ShowPIN();
    void ShowSync();
    const DomainCache& GetURLCache() const { return urlCache; }
    // A value another app left in "MyPrefs" within the last five minutes; none otherwise.
    std::optional<std::string> GetExtraWithinFiveMinutes();

    // The PIN pad's confirm: renews the stored refresh token with the typed PIN. Ignored while
    // a renewal is under way.
    void RefreshWithPIN();
    // The profile request with `accessToken`; then the welcome screen.
    engine::Routine<> GetProfile();
    // Fills the welcome screen from `profile`.
    engine::Routine<> PopulateProfile(ORVELProfile profile);

    // Shows `expirationSeconds` and counts it down once a second of game time; below 0 the
    // code shows as expired. Started when a code arrives.
    engine::Routine<> Countdown();

    // The label of a countdown value: minutes and seconds with two digits each ("09:59").
    static std::string CountdownLabel(int seconds);

    // Fetches the studio image `imageKey` and, unless `map` already holds `dicKey`, adds it there
    // as a texture (128 x 128 when the bytes are not an image).
    engine::Routine<> ORVELDeveloperImageRequest(std::shared_ptr<TextureMap> map,
                                                 std::string dicKey, std::string imageKey);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine<> PinRefresh(std::string pin);
    engine::Routine<> HandoffExchange(std::string handoffCode);
    // Where a failed handoff goes: the PIN screen while the stored expiry lies ahead.
    void HandoffFailed(const std::string& body);
    // True when the stored expiry reads as a time at or after now.
    bool StoredExpiryAhead() const;
    void StoreRefreshToken(const std::string& refreshToken);
    // Writes a preference; a failed write is logged and the sign-in goes on.
    void StorePreference(const char* key, const std::string& value);
    // Stores now + one day as the expiry and logs it.
    void StoreExpiry();
    engine::WallTime Now() const;

    engine::LatestWins syncRoutine;
    engine::LatestWins pollChain;
    bool pinRefreshInFlight = false;
};
