#include "src/modelspace/objects/UI_SceneOutliner.h"

#include "src/modelspace/objects/VistriumObject.h"

#include "engine/core/World.h"

#include <nlohmann/json.hpp>

void UI_SceneOutliner::AddSceneObject(VistriumObject& model, std::optional<Clips> clips) {
    auto* outliner = model.GetWorld().FindFirst<UI_SceneOutliner>(engine::IncludeInactive::Yes);
    if (!outliner) return;
    outliner->entries.push_back({&model, std::move(clips)});
}

void UI_SceneOutliner::DescribeState(nlohmann::json& state) const {
    nlohmann::json rows = nlohmann::json::array();
    for (const Entry& entry : entries) {
        if (!entry.sceneObject) continue;
        rows.push_back({{"name", entry.sceneObject->ObjectName},
                        {"clips", entry.clips ? static_cast<int>(entry.clips->size()) : -1}});
    }
    state["rows"] = rows;
}
