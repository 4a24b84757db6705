/*
 * Ties an audience name to the label object that stands for it and sets that label's group icon.
 * Find searches by the Alias text, so an object's name has to contain the alias and not the raw
 * audience.
 */
#include "src/hub/permissions/UI_PermissionsLabel.h"

#include "engine/core/AsciiText.h"
#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>

namespace {}  // namespace

std::string UI_PermissionsLabel::Alias(std::string_view audience) {
    if (audience == "Gov" || audience == "Members") return "Company";
    if (audience == "Contractors") return "Partners";
    if (audience == "Others") return "Custom";
    return std::string(audience);
}

UI_PermissionsLabel* UI_PermissionsLabel::Find(
    const std::vector<engine::Handle<UI_PermissionsLabel>>& labels, std::string_view audience) {
    // "Gov" becomes "company", which matches an object named "Label_Company". An empty audience
    // gives an empty alias, which matches the first live label.
    std::string alias = engine::ToLowerAscii(Alias(audience));
    for (const auto& label : labels) {
        if (label && engine::ToLowerAscii(label->Owner().name).find(alias) != std::string::npos)
            return label.Get();
    }
    return nullptr;
}

void UI_PermissionsLabel::SetGroupIcon(bool isGov) {
    if (groupIcon) groupIcon->sprite = isGov ? govSprite : commSprite;
}

std::unique_ptr<engine::Component> UI_PermissionsLabel::Clone() const {
    return std::make_unique<UI_PermissionsLabel>(*this);
}

void UI_PermissionsLabel::RepointReferences(const engine::CloneMap& map) {
    map.Repoint(groupIcon);
    map.Repoint(labelStatus);
    map.Repoint(labelStatusText);
}
