/*
 * Maps a file or asset type to an icon name and fetches that icon from a sheet that is loaded on
 * first use and kept in a shared list.
 */
#include "src/hub/listings/UI_CardTypeSprites.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <cctype>

std::string UI_CardTypeSprites::SpriteNameFor(std::string_view appType) {
    std::string key = engine::ToLowerAscii(appType);
    if (key == "xlsx") return "UI_ListingType_ExcelDocument_1";
    if (key == "docx" || key == "txt" || key == "dot" || key == "csv")
        return "UI_ListingType_WordDocument_1";
    if (key == "pdf") return "UI_ListingType_PDFDocument_1";
    if (key == "pptx") return "UI_ListingType_PowerPointDocument_1";
    if (key == "image") return "UI_ListingType_Images_1";
    if (key == "audio") return "UI_ListingType_Audio_1";
    // Types without an icon of their own end here, "video" and "app" among them, and so does the
    // word "error" that callers pass on purpose.
    return "UI_ImageLoadingError_1";
}

std::shared_ptr<engine::ui::Sprite> UI_CardTypeSprites::GetCardSprite(std::string_view appType) {
    if (sprites.empty()) sprites = HubSprites::LoadSheet(SHEET);
    return HubSprites::Find(sprites, SpriteNameFor(appType));
}
