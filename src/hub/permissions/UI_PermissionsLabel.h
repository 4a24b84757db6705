#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One audience label of a permissions view; its object name names the audience.
class UI_PermissionsLabel : public engine::Component {
public:
    engine::Handle<engine::ui::Image> groupIcon;
    std::shared_ptr<engine::ui::Sprite> govSprite;
    std::shared_ptr<engine::ui::Sprite> commSprite;
    engine::Handle<engine::ui::Image> labelStatus;
    engine::Handle<engine::ui::Text> labelStatusText;

    // "Gov" and "Members" read as "Company", "Contractors" as "Partners", "Others" as "Custom".
    static std::string Alias(std::string_view audience);
    // The first label whose object name, lower-cased, contains the audience's alias lower-cased.
    static UI_PermissionsLabel* Find(const std::vector<engine::Handle<UI_PermissionsLabel>>& labels,
                                     std::string_view audience);
    // The group icon for government or commercial environments.
    void SetGroupIcon(bool isGov);

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
