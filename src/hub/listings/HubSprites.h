#pragma once

#include "engine/ui/Forward.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The hub's sprite resources: sheets under <resources>/hub/ ("Sprites/UI_Statuses_1" is
// Sprites/UI_Statuses_1.png with its regions in Sprites/UI_Statuses_1.json), loaded once and
// shared for the run.
namespace HubSprites {

using SpriteList = std::vector<std::shared_ptr<engine::ui::Sprite>>;

// Every sprite of one sheet, in the sheet's order; empty (logged) when it cannot be read.
const SpriteList& LoadSheet(std::string_view resourcePath);
// Every sprite of every sheet in a resource folder ("Sprites"), sheets in name order.
SpriteList LoadFolder(std::string_view resourcePath);
// The first sprite named exactly `name`, or none.
std::shared_ptr<engine::ui::Sprite> Find(const SpriteList& sprites, std::string_view name);

}  // namespace HubSprites
