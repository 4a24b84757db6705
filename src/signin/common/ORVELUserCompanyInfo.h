#pragma once

#include "engine/av/Texture.h"
#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

// The company of the signed-in user, as the profile answer carries it.
class ORVELUserCompanyInfo {
public:
    // `icon` absent or null becomes -1.
    ORVELUserCompanyInfo(std::optional<std::string> name, std::optional<int> icon,
                         std::shared_ptr<engine::av::Texture> iconData = nullptr);
    // Reads the keys "name" and "icon" of a JSON object; other keys are ignored.
    static engine::Result<ORVELUserCompanyInfo> FromJson(const nlohmann::json& object);

    std::optional<std::string> name;
    int icon = -1;                                  // image id of the company icon
    std::shared_ptr<engine::av::Texture> iconData;  // never filled by the platform
};
