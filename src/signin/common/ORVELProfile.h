#pragma once

#include "src/signin/common/ORVELUserCompanyInfo.h"

#include "engine/av/Texture.h"
#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The signed-in user, built from the platform's profile answer. A missing key takes its type's
// default; a missing or null picture id becomes -1.
class ORVELProfile {
public:
    ORVELProfile(int userId, std::optional<std::string> prefix,
                 std::optional<std::string> firstName, std::optional<std::string> lastName,
                 std::optional<std::string> handle, std::optional<std::string> title,
                 std::optional<ORVELUserCompanyInfo> companyInfo, std::optional<int> profilePicId,
                 std::shared_ptr<engine::av::Texture> profilePicData = nullptr);

    // Reads a profile body. Keys that name no member ("userType") are ignored. Fails when the
    // text is not a JSON object or a key holds the wrong kind of value or a number out of range.
    static engine::Result<ORVELProfile> FromJson(std::string_view text);
    static engine::Result<ORVELProfile> FromJson(const nlohmann::json& object);

    int userId = 0;
    std::optional<std::string> prefix;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> handle;
    std::optional<std::string> title;
    std::optional<ORVELUserCompanyInfo> companyInfo;
    std::optional<int> profilePicId;  // holds a value after construction: -1 for none
    std::shared_ptr<engine::av::Texture> profilePicData;  // the loaded or default picture
};
