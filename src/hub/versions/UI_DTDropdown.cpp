/*
 * Holds back the opening of the list until the versions are fetched, by passing the base class's
 * click handling along as the fetch's completion. Cancelling refills the card first and then
 * closes the list.
 */
#include "src/hub/versions/UI_DTDropdown.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/versions/UI_VersionDropdown.h"

#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"

void UI_DTDropdown::OnPointerClick(const engine::ui::EventData& eventData) {
    if (eventData.button != engine::ui::PointerButton::Left) return;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    engine::Handle<UI_DTDropdown> self(this);
    // The control may be gone when the fetch ends, hence the handle. The qualified call is needed
    // because a virtual one would land here again and start another fetch.
    auto completion = [self](const engine::ui::EventData& data) {
        if (self) self->engine::ui::Dropdown::OnPointerClick(data);
    };
    fetch.Start(*this, UI_HubListings_V2::GetDigitialThread(associatedListing, associatedCard,
                                                            completion, eventData));
}

void UI_DTDropdown::OnCancel(const engine::ui::EventData& eventData) {
    // Without an open list there is no selected row to refill the card from.
    if (IsExpanded() && associatedCard) {
        if (auto* versions = associatedCard->GetComponentInChildren<UI_VersionDropdown>(
                engine::IncludeInactive::Yes)) {
            // Reads the chosen row from the open list, so it must come before the base OnCancel.
            versions->SetSelectedVersion();
        }
    }
    engine::ui::Dropdown::OnCancel(eventData);
}

std::unique_ptr<engine::Component> UI_DTDropdown::Clone() const {
    return std::make_unique<UI_DTDropdown>(*this);
}

void UI_DTDropdown::RepointReferences(const engine::CloneMap& map) {
    engine::ui::Dropdown::RepointReferences(map);
    map.Repoint(associatedCard);
}
