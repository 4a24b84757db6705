#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/ui/Dropdown.h"

#include <memory>

// The card's version dropdown control: the toolkit's dropdown plus the listing and card it
// stands for. A click fetches the asset's versions and opens the list only once they are in;
// every click fetches them again, and a newer click supersedes a fetch still under way.
class UI_DTDropdown : public engine::ui::Dropdown {
public:
    std::shared_ptr<TQHubData::TQListing> associatedListing;
    engine::Handle<engine::SceneObject> associatedCard;

    void OnPointerClick(const engine::ui::EventData& eventData) override;
    // Refills the card with the option that is selected (when the list is open), then closes the
    // list.
    void OnCancel(const engine::ui::EventData& eventData) override;

private:
    engine::LatestWins fetch;

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
