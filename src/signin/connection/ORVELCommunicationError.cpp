/*
 * Turns a JSON error body into a throwable error and resolves its code text to an enum value on
 * demand. FromJson keeps both fields as text, so an unknown code does not fail there but later,
 * when ErrorCode is called. ErrorCode searches the table that Members returns first and tries the
 * text as a number only when no name matches.
 */
#include "src/signin/connection/ORVELCommunicationError.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>

// Builds the name and the value from one token, so the two cannot drift apart; a name that
// APIErrorCode lacks does not compile.
#define ORVEL_ERROR_MEMBER(name)                \
    std::pair<std::string_view, APIErrorCode> { \
#name, APIErrorCode::name               \
    }

const std::array<std::pair<std::string_view, APIErrorCode>, 33>&
ORVELCommunicationError::Members() {
    // Built on the first call and then shared by reference. The size is part of the return type,
    // so adding an entry means changing 33 here and in the header. With fewer entries than the
    // size, the rest would have empty names, and an empty error_code would match them.
    static const std::array<std::pair<std::string_view, APIErrorCode>, 33> members{{
        ORVEL_ERROR_MEMBER(GENERIC_BAD_REQUEST),
        ORVEL_ERROR_MEMBER(PARAMETER_MISSING_FROM_REQUEST),
        ORVEL_ERROR_MEMBER(DUPLICATE_RESOURCE_FOUND),
        ORVEL_ERROR_MEMBER(VALIDATION_ERROR),
        ORVEL_ERROR_MEMBER(INCORRECT_USER_TYPE),
        ORVEL_ERROR_MEMBER(PARAMETERS_UNUSABLE),
        ORVEL_ERROR_MEMBER(ACTION_IMPOSSIBLE),
        ORVEL_ERROR_MEMBER(APP_ABOVE_DATA_LIMIT),
        ORVEL_ERROR_MEMBER(TOKEN_ALREADY_USED),
        ORVEL_ERROR_MEMBER(REQUESTED_CONTENT_HAS_BEEN_FLAGGED_FOR_MODERATION),
        ORVEL_ERROR_MEMBER(ACCESS_TOKEN_REFRESH_REQUIRED),
        ORVEL_ERROR_MEMBER(INVALID_CREDENTIALS),
        ORVEL_ERROR_MEMBER(API_KEY_INVALID),
        ORVEL_ERROR_MEMBER(ACCOUNT_OR_RESOURCE_UNDER_MODERATION),
        ORVEL_ERROR_MEMBER(INSUFFICIENT_PERMISSIONS_TO_ACCESS_RESOURCE),
        ORVEL_ERROR_MEMBER(AUTHORIZATION_CODE_MALFORMED),
        ORVEL_ERROR_MEMBER(AUTHORIZATION_MISSING_FROM_REQUEST),
        ORVEL_ERROR_MEMBER(APP_DOES_NOT_HAVE_REQUESTED_SCOPE_REGISTERED),
        ORVEL_ERROR_MEMBER(APP_DOES_NOT_HAVE_NOTIFICATIONS_ENABLED_FOR_THIS_DEVICE_TYPE),
        ORVEL_ERROR_MEMBER(USER_HAS_NOT_GRANTED_CONSENT_FOR_THIS_APP),
        ORVEL_ERROR_MEMBER(USER_ATTEMPTED_ACTION_ON_DATA_THEY_ARE_NOT_AUTHORIZED_TO_ACCESS),
        ORVEL_ERROR_MEMBER(AUTHORIZATION_REQUEST_IS_MISSING_PARAMETER),
        ORVEL_ERROR_MEMBER(AUTHORIZATION_TOKEN_INVALID),
        ORVEL_ERROR_MEMBER(
            ANONYMOUS_USER_ATTEMPTED_TO_ACCESS_RESOURCE_THAT_IS_NOT_AVAILABLE_TO_THEM),
        ORVEL_ERROR_MEMBER(REQUESTED_RESOURCE_WAS_NOT_FOUND),
        ORVEL_ERROR_MEMBER(CONFLICTS_WITH_EXISTING_RESOURCE),
        ORVEL_ERROR_MEMBER(UNCAUGHT_SERVER_ERROR),
        ORVEL_ERROR_MEMBER(FAILED_TO_SAVE_DATA),
        ORVEL_ERROR_MEMBER(FAILED_TO_UPDATE_DATA),
        ORVEL_ERROR_MEMBER(INTERNAL_PROCESS_FAILED),
        ORVEL_ERROR_MEMBER(INTERNAL_DATA_MISSING_OR_CORRUPTED),
        ORVEL_ERROR_MEMBER(PARTNER_PROCESS_FAILED),
        ORVEL_ERROR_MEMBER(APP_VERSION_NO_LONGER_SUPPORTED),
    }};
    return members;
}

#undef ORVEL_ERROR_MEMBER

ORVELCommunicationError::ORVELCommunicationError(std::string error_code,
                                                 std::string error_description)
    : error_code(std::move(error_code)), error_description(std::move(error_description)) {}

std::optional<ORVELCommunicationError> ORVELCommunicationError::FromJson(
    const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    // Other JSON types keep their JSON form, so the number 401 becomes "401" and true becomes
    // "true".
    auto text = [&](const char* key) -> std::string {
        auto found = object.find(key);
        if (found == object.end() || found->is_null()) return {};
        return found->is_string() ? found->get<std::string>() : found->dump();
    };
    return ORVELCommunicationError(text("error_code"), text("error_description"));
}

APIErrorCode ORVELCommunicationError::ErrorCode() const {
    for (const auto& [name, code] : Members()) {
        if (name == error_code) return code;
    }
    // A decimal integer, optionally signed, with nothing around it.
    std::string_view digits = error_code;
    std::int32_t number = 0;
    // from_chars stops at the first character that is not a digit and takes a minus but no leading
    // space. The end check therefore refuses "12x", and the status check refuses "2147483648",
    // which is one above the 32-bit range.
    auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && status == std::errc() && end == digits.data() + digits.size()) {
        return static_cast<APIErrorCode>(number);
    }
    throw std::invalid_argument("Requested value '" + error_code + "' was not found.");
}
