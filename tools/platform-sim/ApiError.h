#pragma once

#include "tools/platform-sim/SimulatorState.h"

#include <nlohmann/json.hpp>

#include <string>

namespace httplib {
struct Response;
}

namespace platformsim {

// The platform's numbered errors that the simulator answers with: HTTP status times ten plus a
// sub-code.
namespace error_code {
inline constexpr int GENERIC_BAD_REQUEST = 4000;
inline constexpr int PARAMETER_MISSING_FROM_REQUEST = 4001;
inline constexpr int TOKEN_ALREADY_USED = 4008;
inline constexpr int INVALID_CREDENTIALS = 4011;
inline constexpr int API_KEY_INVALID = 4012;
inline constexpr int AUTHORIZATION_CODE_MALFORMED = 4015;
inline constexpr int AUTHORIZATION_MISSING_FROM_REQUEST = 4016;
inline constexpr int AUTHORIZATION_TOKEN_INVALID = 4034;
inline constexpr int REQUESTED_RESOURCE_WAS_NOT_FOUND = 4042;
inline constexpr int SERVICE_UNAVAILABLE = 5030;
}  // namespace error_code

// The platform's error body: {"error_code": ..., "error_description": ...}, the code as text or
// as a number depending on `style`.
nlohmann::json ErrorBody(int code, const std::string& description, ErrorCodeStyle style);

void WriteJson(httplib::Response& response, const nlohmann::json& body, int status = 200);

void WriteError(httplib::Response& response, int status, int code, const std::string& description,
                ErrorCodeStyle style);

}  // namespace platformsim
