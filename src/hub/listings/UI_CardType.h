#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The asset-type label of a card, from the card object's tag ("Asset_threeDModel" -> "Model").
class UI_CardType : public engine::Component {
public:
    engine::Handle<engine::SceneObject> card;
    engine::Handle<engine::ui::Text> typeLabel;

    // The label of a tag; none for a tag outside the table (the label keeps its text then).
    static std::optional<std::string> LabelFor(std::string_view tag);
    void UpdateCardType(engine::SceneObject& cardObject);

protected:
    void Start() override;

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};

// The same label from an asset type, for the details page.
class UI_AssetType : public engine::Component {
public:
    engine::Handle<engine::ui::Text> typeLabel;

    void UpdateAssetType(const std::string& assetType);
};
