#include "src/hub/permissions/UI_PermissionsLabel.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view value) {
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return std::tolower(character); });
    return lower;
}

}  // namespace

std::string UI_PermissionsLabel::Alias(std::string_view audience) {
    if (audience == "Gov" || audience == "Members") return "Company";
    if (audience == "Contractors") return "Partners";
    if (audience == "Others") return "Custom";
    return std::string(audience);
}

UI_PermissionsLabel* UI_PermissionsLabel::Find(
    const std::vector<engine::Handle<UI_PermissionsLabel>>& labels, std::string_view audience) {
    std::string alias = Lower(Alias(audience));
    for (const auto& label : labels) {
        if (label && Lower(label->Owner().name).find(alias) != std::string::npos) return label.Get();
    }
    return nullptr;
}

void UI_PermissionsLabel::SetGroupIcon(bool isGov) {
    if (groupIcon) groupIcon->sprite = isGov ? govSprite : commSprite;
}
