#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>

// The card's KELB badge: an icon and a hover tip saying whether the listing is compatible.
class UI_KELBCompatibility : public engine::Component {
public:
    static constexpr const char* COMPATIBLE = "KELB Compatible";
    static constexpr const char* INCOMPATIBLE = "KELB Incompatible";

    engine::Handle<engine::ui::Image> icon;
    std::shared_ptr<engine::ui::Sprite> compatibleSprite;
    std::shared_ptr<engine::ui::Sprite> incompatibleSprite;
    engine::Handle<engine::SceneObject> hoverTip;
    engine::Handle<engine::ui::Text> compatibilityText;
    bool isCompatible = false;

    void SetCompatibility(bool compatible);
    // The badge's pointer enter and exit actions.
    void showTip();
    void hideTip();

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
