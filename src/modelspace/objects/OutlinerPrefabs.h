#pragma once

#include "engine/core/Forward.h"

// The scene outliner's panel and its row template "Prefabs/UI_SceneObject".
void RegisterOutlinerPrefabs();
// The outliner panel under `parent`, with its hidden row template; registers the row template.
engine::SceneObject& BuildSceneOutliner(engine::World& world,
                                        engine::SceneObject* parent = nullptr);
