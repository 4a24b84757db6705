#pragma once

#include "src/hub/listings/HubSprites.h"

#include <memory>
#include <string>
#include <string_view>

// The type icons of cards and the details page, from the sheet "Sprites/UI_ListingType_Icons_1".
class UI_CardTypeSprites {
public:
    UI_CardTypeSprites() = delete;

    static constexpr const char* SHEET = "Sprites/UI_ListingType_Icons_1";
    static inline HubSprites::SpriteList sprites;

    // The sprite name for a file or asset type, matched lower-cased; the error icon otherwise.
    static std::string SpriteNameFor(std::string_view appType);
    // The icon for `appType`; loads the sheet first while `sprites` is empty.
    static std::shared_ptr<engine::ui::Sprite> GetCardSprite(std::string_view appType);
};
