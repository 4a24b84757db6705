#pragma once

#include "engine/core/Forward.h"

class UI_HubListings_V2;

// Builds the details page into the hub panel's canvas: the object "Details" (UI_HubDetails_V2)
// with the main pane "Details1" and the side panes "Details2" as the browser's Details1 and
// Details2. Object paths: docs/details.md.
engine::SceneObject& BuildDetailsPage(engine::World& world, engine::SceneObject& canvas,
                                      UI_HubListings_V2& browser);

// Registers the version tree's templates "Prefabs/UI_VersionMain" (a major version's block) and
// "Prefabs/UI_VersionSub" (a version's row).
void RegisterVersionTreePrefabs();
