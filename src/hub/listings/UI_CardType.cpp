/*
 * Turns asset tags into the type names shown on labels. A card's label is set from its scene
 * object's tag at start, while a bare asset type gets the tag prefix first; both use one table,
 * and an unknown tag leaves the label's text unchanged.
 */
#include "src/hub/listings/UI_CardType.h"

#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

#include <array>
#include <utility>

std::optional<std::string> UI_CardType::LabelFor(std::string_view tag) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> LABELS = {{
        {"Asset_lessonTemplate", "Lesson"},
        {"Asset_lesson", "Lesson"},
        {"Asset_document", "Document"},
        {"Asset_audio", "Audio"},
        {"Asset_video", "Video"},
        {"Asset_app", "App"},
        {"Asset_aiAgent", "AI Agent"},
        {"Asset_course", "Course"},
        {"Asset_threeDModel", "Model"},
        {"Asset_image", "Image"},
        {"Asset_contentCreationApp", "Instructor Tool"},
        {"Asset_mapPack", "Map Pack"},
        {"Asset_company", "Showcase"},
    }};
    // The whole tag must match, case included.
    for (const auto& [key, label] : LABELS) {
        if (key == tag) return std::string(label);
    }
    return std::nullopt;
}

void UI_CardType::UpdateCardType(engine::SceneObject& cardObject) {
    auto label = LabelFor(cardObject.tag);
    if (label && typeLabel) typeLabel->text = *label;
}

void UI_CardType::Start() {
    if (card) UpdateCardType(*card);
}

// "lesson" is looked up as "Asset_lesson" and shows "Lesson"; an already prefixed type finds
// nothing.
void UI_AssetType::UpdateAssetType(const std::string& assetType) {
    auto label = UI_CardType::LabelFor("Asset_" + assetType);
    if (label && typeLabel) typeLabel->text = *label;
}

std::unique_ptr<engine::Component> UI_CardType::Clone() const {
    return std::make_unique<UI_CardType>(*this);
}

// Clone copies the handles as they are, so each handle field needs its line here.
void UI_CardType::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(card);
    map.Repoint(typeLabel);
}
