/*
 * Holds the running sign-in state in memory: device codes, tokens, handoff codes and PINs, all
 * guarded by one mutex. A device code is created, approved through its user code, and then
 * exchanged for tokens by a poll; an access token's user can start a handoff, whose code buys
 * another pair, and a refresh token plus PIN renews one. All three exchanges end in IssueTokens.
 * Device and handoff entries are marked used rather than erased, so a second attempt can be told
 * apart from an unknown code.
 */
#include "tools/platform-sim/SimulatorState.h"

#include "tools/platform-sim/RandomText.h"

#include <algorithm>
#include <cctype>

namespace platformsim {
namespace {

// The newline can't occur in a loaded domain, since IsHostName refuses it, so two different domain
// and handle pairs can't produce the same key.
std::string PinKey(const std::string& domain, const std::string& handle) {
    return domain + "\n" + handle;
}

std::string UpperCase(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII input.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return std::toupper(character); });
    return text;
}

}  // namespace

// The parameter hides the member of the same name and has been moved from by the time the body
// runs, hence this->data. PINs are copied into their own map because the loaded data is const
// while SetPin must be able to change them.
SimulatorState::SimulatorState(SimulatorData data) : data(std::move(data)) {
    for (const Environment& environment : this->data.environments) {
        for (const User& user : environment.users) {
            pins[PinKey(environment.domain, user.handle)] = user.pin;
        }
    }
}

DeviceAuthorization SimulatorState::CreateDeviceAuthorization(const std::string& domain) {
    std::lock_guard lock(mutex);
    std::string userCode;
    bool taken = true;
    // Draws again until no stored entry has the same user code. Expired and used entries still
    // count, as they stay in the map; ApproveUserCode takes the first match and so depends on
    // there being just one.
    while (taken) {
        userCode = RandomUserCode();
        taken = std::any_of(deviceCodes.begin(), deviceCodes.end(),
                            [&](const auto& entry) { return entry.second.userCode == userCode; });
    }
    std::string deviceCode = RandomToken(48);
    DeviceCodeEntry entry;
    entry.domain = domain;
    entry.userCode = userCode;
    // The steady clock keeps the lifetime independent of changes to the system time.
    entry.expiresAt = Clock::now() + std::chrono::seconds(DEVICE_CODE_LIFETIME_SECONDS);
    deviceCodes[deviceCode] = entry;
    return {userCode, deviceCode, DEVICE_CODE_LIFETIME_SECONDS};
}

DevicePollResult SimulatorState::PollDeviceCode(const std::string& domain,
                                                const std::string& deviceCode) {
    std::lock_guard lock(mutex);
    DevicePollResult result;
    auto found = deviceCodes.find(deviceCode);
    // A code from another environment gets the same answer as one that doesn't exist.
    if (found == deviceCodes.end() || found->second.domain != domain) {
        result.status = DevicePollStatus::Unknown;
        return result;
    }
    DeviceCodeEntry& entry = found->second;
    // The order of these tests matters. A used entry is still marked approved, so used is tested
    // first. Expiry is tested only for unapproved codes: one approved at 590 seconds and first
    // polled at 700 still yields its tokens.
    if (entry.used) {
        result.status = DevicePollStatus::AlreadyUsed;
    } else if (!entry.approved) {
        result.status =
            Clock::now() >= entry.expiresAt ? DevicePollStatus::Expired : DevicePollStatus::Pending;
    } else {
        // Set under the same lock that found the entry, so of two simultaneous polls only one gets
        // tokens.
        entry.used = true;
        result.status = DevicePollStatus::Approved;
        result.tokens = IssueTokens({entry.domain, entry.handle});
        result.launchApp = entry.launchApp;
    }
    return result;
}

ApproveStatus SimulatorState::ApproveUserCode(const std::string& domain,
                                              const std::string& userCode,
                                              const std::string& handle,
                                              const LaunchApp& launchApp) {
    std::lock_guard lock(mutex);
    // Only the input is upper-cased, so a match relies on stored codes having no lower-case
    // letters.
    std::string wanted = UpperCase(userCode);
    auto found = std::find_if(deviceCodes.begin(), deviceCodes.end(), [&](const auto& entry) {
        return entry.second.userCode == wanted && (domain.empty() || entry.second.domain == domain);
    });
    if (found == deviceCodes.end()) return ApproveStatus::UnknownCode;
    DeviceCodeEntry& entry = found->second;
    // The user is looked up in the code's own environment, because `domain` may be empty. This
    // test comes before the state tests, so an unknown handle on an expired code reports
    // UnknownUser.
    if (data.FindUser(entry.domain, handle) == nullptr) return ApproveStatus::UnknownUser;
    // Covers codes already exchanged as well, since approved stays set; a second approval can't
    // replace the user or the launch app.
    if (entry.approved) return ApproveStatus::AlreadyApproved;
    if (Clock::now() >= entry.expiresAt) return ApproveStatus::Expired;
    entry.approved = true;
    entry.handle = handle;
    entry.launchApp = launchApp;
    return ApproveStatus::Approved;
}

RefreshResult SimulatorState::RefreshWithPin(const std::string& domain,
                                             const std::string& refreshToken,
                                             const std::string& pin) {
    std::lock_guard lock(mutex);
    RefreshResult result;
    auto found = refreshTokens.find(refreshToken);
    if (found == refreshTokens.end() || found->second.domain != domain) {
        result.status = RefreshStatus::UnknownToken;
        return result;
    }
    // A copy, not a reference: the entry is erased below, before IssueTokens needs the user.
    UserReference user = found->second;
    if (pins[PinKey(user.domain, user.handle)] != pin) {
        result.status = RefreshStatus::WrongPin;
        return result;
    }
    // Erased only after the PIN matched, so a wrong PIN can be retried with the same token. Access
    // tokens issued earlier stay in their map.
    refreshTokens.erase(found);
    result.status = RefreshStatus::Refreshed;
    result.tokens = IssueTokens(user);
    return result;
}

std::optional<UserReference> SimulatorState::UserForAccessToken(
    const std::string& domain, const std::string& accessToken) const {
    std::lock_guard lock(mutex);
    auto found = accessTokens.find(accessToken);
    if (found == accessTokens.end() || found->second.domain != domain) return std::nullopt;
    return found->second;
}

std::string SimulatorState::StartHandoff(const UserReference& user, const std::string& appId) {
    std::lock_guard lock(mutex);
    std::string code = RandomToken(24);
    handoffCodes[code] = {user, appId, false};
    return code;
}

HandoffResult SimulatorState::CompleteHandoff(const std::string& domain, const std::string& code) {
    std::lock_guard lock(mutex);
    HandoffResult result;
    auto found = handoffCodes.find(code);
    if (found == handoffCodes.end() || found->second.user.domain != domain) {
        result.status = HandoffStatus::UnknownCode;
        return result;
    }
    if (found->second.used) {
        result.status = HandoffStatus::AlreadyUsed;
        return result;
    }
    // Marked before the tokens are issued, so the code can't be completed twice.
    found->second.used = true;
    result.status = HandoffStatus::Completed;
    result.tokens = IssueTokens(found->second.user);
    return result;
}

bool SimulatorState::SetPin(const std::string& domain, const std::string& handle,
                            const std::string& pin) {
    std::lock_guard lock(mutex);
    // Without this check the assignment below would create a PIN entry for a user who doesn't
    // exist.
    if (data.FindUser(domain, handle) == nullptr) return false;
    pins[PinKey(domain, handle)] = pin;
    return true;
}

ErrorCodeStyle SimulatorState::GetErrorCodeStyle() const {
    std::lock_guard lock(mutex);
    return errorCodeStyle;
}

void SimulatorState::SetErrorCodeStyle(ErrorCodeStyle style) {
    std::lock_guard lock(mutex);
    errorCodeStyle = style;
}

nlohmann::json SimulatorState::DeviceCodesSummary() const {
    std::lock_guard lock(mutex);
    nlohmann::json summary = nlohmann::json::array();
    Clock::time_point now = Clock::now();
    for (const auto& [deviceCode, entry] : deviceCodes) {
        // Tests in the same order as PollDeviceCode, so the text agrees with what a poll would
        // find. An approved code reads "approved" even past its expiry time.
        std::string state = entry.used               ? "used"
                            : entry.approved         ? "approved"
                            : now >= entry.expiresAt ? "expired"
                                                     : "pending";
        summary.push_back(
            {{"userCode", entry.userCode}, {"environment", entry.domain}, {"state", state}});
    }
    return summary;
}

// Takes no lock itself: callers must already hold the mutex, and locking it again here would be
// undefined, since std::mutex is not recursive.
TokenPair SimulatorState::IssueTokens(const UserReference& user) {
    TokenPair tokens{RandomToken(), RandomToken()};
    accessTokens[tokens.accessToken] = user;
    refreshTokens[tokens.refreshToken] = user;
    return tokens;
}

}  // namespace platformsim
