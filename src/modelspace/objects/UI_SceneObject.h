#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/gltf/Forward.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VistriumObject;

// One row of the scene outliner: the type icon and name of a model or pop-out window, and the
// controls that hide and show it, switch a model between its knob and free grabbing, show a
// scaled-down model at full size, put the object back where it appeared and delete it. Everything
// a row does stays on this headset, except that resetting a model publishes its pose.
class UI_SceneObject : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    static constexpr double POP_IN_DELAY_SECONDS = 0.6;
    static constexpr double POP_IN_SECONDS = 0.3;

    // What a row asks of the model pipeline, which sits above this library; the shared scene sets
    // it. A part left empty is skipped (a scene without the pipeline, unit tests).
    struct Pipeline {
        // Whether passthrough keeps the pedestals hidden.
        std::function<bool()> passThroughOn;
        // Takes a model out of the model list and frees its grid slot; the row destroys it.
        std::function<void(VistriumObject&)> deleteModel;
        // Publishes the model's pose to the room, with its pedestal shown.
        std::function<void(VistriumObject&)> publishPose;
        // Starts placing the model on the floor along the ray; ends a placement under way.
        std::function<void(VistriumObject&)> startPlacement;
        std::function<void(VistriumObject&)> endPlacement;
        // Fills the row's animation panel with the model's clips; puts its clips back to their
        // first frame.
        std::function<void(UI_SceneObject&, const Clips&, engine::gltf::Animation*)>
            configureAnimations;
        std::function<void(UI_SceneObject&)> resetAnimations;
    };
    static inline Pipeline pipeline;

    engine::Handle<engine::ui::Image> objectType;
    engine::Handle<engine::ui::Text> objectName;
    // Holds the visibility toggle and, as child "Icon", the image of its state.
    engine::Handle<engine::SceneObject> objectVisabilityToggle;
    std::shared_ptr<engine::ui::Sprite> visabilitySpriteOn;
    std::shared_ptr<engine::ui::Sprite> visabilitySpriteOff;
    // The two faces of each switch; exactly one is active, the off face while the switch is off.
    engine::Handle<engine::SceneObject> freeTransformButtonOff;
    engine::Handle<engine::SceneObject> freeTransformButtonOn;
    engine::Handle<engine::ui::Text> freeTransformLabel;
    engine::Handle<engine::SceneObject> scaleGroup;
    engine::Handle<engine::SceneObject> fullScaleButtonOff;
    engine::Handle<engine::SceneObject> fullScaleButtonOn;
    // Opens the row's animation panel; shown on model rows only.
    engine::Handle<engine::SceneObject> expandButton;
    engine::Handle<engine::ui::Text> fullScaleLabel;
    engine::ui::Color labelActiveColor = engine::ui::Color::White();
    engine::ui::Color labelDisabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    // The row's animation panel, which the expand button shows and hides.
    engine::Handle<engine::SceneObject> animationGroup;

    VistriumObject* sceneObject() const;
    // Binds the row to `object` and remembers its world position, world rotation and local
    // scale as the pose that reset puts back.
    void SetSceneObject(VistriumObject& object);

    glm::vec3 objectStartingPosition{0.0f};
    glm::quat objectStartingRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 objectStartingScale{1.0f};
    // Kept with the row's pose fields; the row reads its object's transform instead.
    glm::vec3 currentPosition{0.0f};

    // The operations of the row's controls.
    void ToggleObjectVisability();
    void ToggleFreeTransform();
    void ToggleFullScale();
    void ResetObject();
    void DeleteObject();
    // Shows or hides the animation panel.
    void ToggleExpand();

    bool IsVisible() const;
    bool FreeTransformOn() const;
    bool FullScaleOn() const;
    bool IsPoppingIn() const { return popIn.IsRunning(); }

    // Shows `objectToShow` after 0.6 s, growing from scale zero to `target` over 0.3 s. A row runs
    // one pop-in at a time: a new one replaces the one under way, and hiding the object ends it.
    // Without a target, the pop-in under way keeps its own, otherwise the object's scale is taken.
    void PopIn(engine::SceneObject& objectToShow, std::optional<glm::vec3> target = std::nullopt);
    engine::Routine<> DelayObjectVisibility(engine::Handle<engine::SceneObject> objectToShow,
                                            glm::vec3 target);

    void DescribeState(nlohmann::json& state) const override;

private:
    bool IsModel() const;
    void ShowPedestal(VistriumObject& model);
    void StopPopIn();
    void SetToggleIcon(bool on);

    engine::Handle<VistriumObject> _sceneObject;
    engine::LatestWins popIn;
    engine::Handle<engine::SceneObject> popInObject;
    glm::vec3 popInTarget{1.0f};
};
