#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine::gltf {
class AnimationClip;
}

class VistriumObject;

// The scene outliner: one row per object of Vistrium. For now it records the objects it was
// given, in order; the rows themselves come later.
class UI_SceneOutliner : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    struct Entry {
        engine::Handle<VistriumObject> sceneObject;
        // The model's clips (possibly empty); none for a pop-out window.
        std::optional<Clips> clips;
    };

    // Adds a row for `model` to the first outliner of the scene, inactive ones included; nothing
    // when the scene has none. Models pass their clips, pop-out windows pass none.
    static void AddSceneObject(VistriumObject& model, std::optional<Clips> clips);

    const std::vector<Entry>& Entries() const { return entries; }

    void DescribeState(nlohmann::json& state) const override;

private:
    std::vector<Entry> entries;
};
