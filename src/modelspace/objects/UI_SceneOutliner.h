#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/gltf/Forward.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UI_SceneObject;
class UI_VistriumAnimations;
class VistriumObject;

// The scene outliner: the panel of Vistrium with one row per object in the space, each model and
// each pop-out window, in the order they were added. Rows are copies of the row template made
// under the template's parent.
class UI_SceneOutliner : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    // The outliner of the scene, found on first use (inactive ones included) and found again when
    // the one it held is gone or belongs to another world.
    static inline engine::Handle<UI_SceneOutliner> instance;

    // The row template inside the panel; `rowTemplate` names the prefab its copies are made from.
    engine::Handle<UI_SceneObject> objectDropdown;
    std::string rowTemplate;
    // Set in the panel; the rows hold their own animation panels.
    engine::Handle<UI_VistriumAnimations> animations;
    std::vector<engine::Handle<UI_SceneObject>> sceneObjects;
    std::shared_ptr<engine::ui::Sprite> spriteModel;
    std::shared_ptr<engine::ui::Sprite> spriteAudio;
    std::shared_ptr<engine::ui::Sprite> spriteVideo;
    std::shared_ptr<engine::ui::Sprite> spriteImage;

    // Adds a row for `model` to the scene's outliner; a scene without one logs that the row is
    // skipped. Models pass their clips (possibly none), pop-out windows pass std::nullopt. This is
    // the entry the model pipeline and the pop-out windows call.
    static UI_SceneObject* AddSceneObject(VistriumObject& model, std::optional<Clips> clips);
    // Takes a row out of the list (the caller destroys it); warns about a missing row or one that
    // is not in the list.
    static void DeleteSceneObject(UI_SceneObject* objectToRemove);
    // The rows of the scene's outliner; empty without one.
    static std::vector<engine::Handle<UI_SceneObject>> CurrentSceneObjects();

    // The row of `object`, or none.
    UI_SceneObject* RowOf(const VistriumObject& object) const;

    void DescribeState(nlohmann::json& state) const override;

private:
    static UI_SceneOutliner* Find(engine::World& world);
    UI_SceneObject* MakeRow();
    // Rows stand one under the other in list order.
    void LayOutRows();

    int rowsMade = 0;
};
