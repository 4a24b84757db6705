#pragma once

#include "tools/platform-sim/SimulatorData.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platformsim {

// How "error_code" travels in error bodies: the platform has sent both.
enum class ErrorCodeStyle { Text, Number };

// The app a device-code approval asks the headset to launch; empty fields name none.
struct LaunchApp {
    std::string appId;
    std::string listingId;
    std::string packageName;
};

struct TokenPair {
    std::string accessToken;
    std::string refreshToken;
};

// A user of one environment, as a bearer token identifies them.
struct UserReference {
    std::string domain;
    std::string handle;
};

struct DeviceAuthorization {
    std::string userCode;
    std::string deviceCode;
    int expiresInSeconds = 0;
};

enum class DevicePollStatus { Pending, Approved, Expired, AlreadyUsed, Unknown };

struct DevicePollResult {
    DevicePollStatus status = DevicePollStatus::Unknown;
    TokenPair tokens;
    LaunchApp launchApp;
};

enum class ApproveStatus { Approved, UnknownCode, UnknownUser, AlreadyApproved, Expired };

enum class RefreshStatus { Refreshed, WrongPin, UnknownToken };

struct RefreshResult {
    RefreshStatus status = RefreshStatus::UnknownToken;
    TokenPair tokens;
};

enum class HandoffStatus { Completed, UnknownCode, AlreadyUsed };

struct HandoffResult {
    HandoffStatus status = HandoffStatus::UnknownCode;
    TokenPair tokens;
};

// Everything the simulator remembers while it runs: device codes, tokens, handoff codes and the
// test settings. Every operation takes the one lock, so the server's worker threads share it
// safely. Tokens and codes are bound to their environment and never work in another.
class SimulatorState {
public:
    static constexpr int DEVICE_CODE_LIFETIME_SECONDS = 600;

    explicit SimulatorState(SimulatorData data);

    const SimulatorData& Data() const { return data; }

    // Starts a device authorization for `domain`; the user code is unique among live codes.
    DeviceAuthorization CreateDeviceAuthorization(const std::string& domain);

    // One poll of the device token endpoint. An approved code yields its tokens once.
    DevicePollResult PollDeviceCode(const std::string& domain, const std::string& deviceCode);

    // Approves a user code for a user of its environment. An empty `domain` accepts the code's
    // own environment; a non-empty one must match it. The code is matched ignoring case.
    ApproveStatus ApproveUserCode(const std::string& domain, const std::string& userCode,
                                  const std::string& handle, const LaunchApp& launchApp);

    // Renews the tokens of the refresh token's user when `pin` is that user's PIN. The old
    // refresh token stops working; a wrong PIN changes nothing.
    RefreshResult RefreshWithPin(const std::string& domain, const std::string& refreshToken,
                                 const std::string& pin);

    // The user a bearer token belongs to in `domain`, if any.
    std::optional<UserReference> UserForAccessToken(const std::string& domain,
                                                    const std::string& accessToken) const;

    // Makes a one-time handoff code for the user, to be completed in the same environment.
    std::string StartHandoff(const UserReference& user, const std::string& appId);

    HandoffResult CompleteHandoff(const std::string& domain, const std::string& code);

    // Replaces a user's PIN; false when the user does not exist.
    bool SetPin(const std::string& domain, const std::string& handle, const std::string& pin);

    ErrorCodeStyle GetErrorCodeStyle() const;
    void SetErrorCodeStyle(ErrorCodeStyle style);

    // The live device authorizations, for test controls: user code, environment and state.
    nlohmann::json DeviceCodesSummary() const;

private:
    using Clock = std::chrono::steady_clock;

    struct DeviceCodeEntry {
        std::string domain;
        std::string userCode;
        Clock::time_point expiresAt;
        bool approved = false;
        bool used = false;
        std::string handle;
        LaunchApp launchApp;
    };

    struct HandoffEntry {
        UserReference user;
        std::string appId;
        bool used = false;
    };

    TokenPair IssueTokens(const UserReference& user);

    const SimulatorData data;
    mutable std::mutex mutex;
    std::map<std::string, DeviceCodeEntry> deviceCodes;  // by device code
    std::map<std::string, UserReference> accessTokens;   // by token
    std::map<std::string, UserReference> refreshTokens;  // by token
    std::map<std::string, HandoffEntry> handoffCodes;    // by code
    std::map<std::string, std::string> pins;             // by domain + "\n" + handle
    ErrorCodeStyle errorCodeStyle = ErrorCodeStyle::Text;
};

}  // namespace platformsim
