/*
 * Builds the numbered error body and writes JSON answers; WriteError chains ErrorBody into
 * WriteJson.
 */
#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

namespace platformsim {

nlohmann::json ErrorBody(int code, const std::string& description, ErrorCodeStyle style) {
    nlohmann::json body;
    if (style == ErrorCodeStyle::Number) {
        body["error_code"] = code;
    } else {
        // In text style code 4001 goes out as "4001" in quotes; the description is the same in
        // both styles.
        body["error_code"] = std::to_string(code);
    }
    body["error_description"] = description;
    return body;
}

void WriteJson(httplib::Response& response, const nlohmann::json& body, int status) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void WriteError(httplib::Response& response, int status, int code, const std::string& description,
                ErrorCodeStyle style) {
    WriteJson(response, ErrorBody(code, description, style), status);
}

}  // namespace platformsim
