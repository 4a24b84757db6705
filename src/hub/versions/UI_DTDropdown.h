#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Handle.h"
#include "engine/ui/Dropdown.h"

#include <memory>

namespace engine {
class SceneObject;
}

// The card's version dropdown control: the toolkit's dropdown plus the listing and card it
// stands for. The version list that a click fetches belongs to the dropdown's later work; until
// then a click opens the one option of the shown version.
class UI_DTDropdown : public engine::ui::Dropdown {
public:
    std::shared_ptr<TQHubData::TQListing> associatedListing;
    engine::Handle<engine::SceneObject> associatedCard;
};
