#pragma once

#include "src/signin/connection/APIErrorCode.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The platform's error body: {"error_code": ..., "error_description": ...}.
class ORVELCommunicationError : public std::exception {
public:
    ORVELCommunicationError(std::string error_code, std::string error_description);
    // Reads the two keys by name; a number under "error_code" is taken as its decimal text.
    static std::optional<ORVELCommunicationError> FromJson(const nlohmann::json& object);

    // `error_code` as a member name (exact case) or a decimal integer; a number that names no
    // member is still that number. Throws std::invalid_argument for anything else.
    APIErrorCode ErrorCode() const;
    const std::string& ErrorDescription() const { return error_description; }
    const char* what() const noexcept override { return error_description.c_str(); }

    std::string error_code;
    std::string error_description;

    // Every member with its name, in declaration order.
    static const std::array<std::pair<std::string_view, APIErrorCode>, 33>& Members();
};
