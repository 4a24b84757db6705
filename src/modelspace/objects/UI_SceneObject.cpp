/*
 * Carries out what the controls of an outliner row do to the bound object: hiding, free grabbing,
 * full size, reset and deletion. The on and off states are kept in the controls themselves, so
 * each operation reads them before it changes them. Showing a model goes through a timed pop-in
 * that owns the object's scale while it runs; code that sets the scale or hides the object has to
 * stop it first. Work that belongs to the model pipeline goes through optional callbacks in a
 * static struct shared by all rows.
 */
#include "src/modelspace/objects/UI_SceneObject.h"

#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr float TABLETOP_HEIGHT = 0.85f;

engine::ui::Toggle* ToggleOf(const engine::Handle<engine::SceneObject>& holder) {
    return holder ? holder->GetComponent<engine::ui::Toggle>() : nullptr;
}

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void Colour(const engine::Handle<engine::ui::Text>& label, engine::ui::Color color) {
    if (label) label->color = color;
}

// A component the object lacks is skipped, so callers can list parts without knowing which kind of
// object they have.
template <typename T>
void Enable(const engine::SceneObject& object, bool enabled) {
    if (T* component = object.GetComponent<T>()) component->SetEnabled(enabled);
}

}  // namespace

VistriumObject* UI_SceneObject::sceneObject() const {
    return _sceneObject.Get();
}

// The object has to be in its final place and scale when it is bound, because reset returns to
// what is read here. Binding again replaces the remembered pose.
void UI_SceneObject::SetSceneObject(VistriumObject& object) {
    _sceneObject = &object;
    engine::Transform& transform = object.Owner().transform;
    objectStartingPosition = transform.Position();
    objectStartingRotation = transform.Rotation();
    objectStartingScale = transform.localScale;
}

bool UI_SceneObject::IsModel() const {
    return _sceneObject && _sceneObject->SceneObjectType == VistriumObject::ObjectType::MODEL;
}

// A row without a toggle counts as visible, so PopIn is not held back for it.
bool UI_SceneObject::IsVisible() const {
    engine::ui::Toggle* toggle = ToggleOf(objectVisabilityToggle);
    return !toggle || toggle->IsOn();
}

// The switch is on when its off face is inactive; a missing face reads as off. ActiveSelf looks at
// the face's own flag, so hiding the row or a parent does not change the answer.
bool UI_SceneObject::FreeTransformOn() const {
    return freeTransformButtonOff && !freeTransformButtonOff->ActiveSelf();
}

bool UI_SceneObject::FullScaleOn() const {
    return fullScaleButtonOff && !fullScaleButtonOff->ActiveSelf();
}

void UI_SceneObject::SetToggleIcon(bool on) {
    engine::SceneObject* icon =
        objectVisabilityToggle ? objectVisabilityToggle->FindChild("Icon") : nullptr;
    auto* image = icon ? icon->GetComponent<engine::ui::Image>() : nullptr;
    if (image) image->sprite = on ? visabilitySpriteOn : visabilitySpriteOff;
}

// Runs after the toggle has changed, so IsVisible already gives the wanted state. Hiding stops the
// pop-in first, since a routine still waiting would show the object again. Models grow in, while
// windows appear at once.
void UI_SceneObject::ToggleObjectVisability() {
    VistriumObject* object = _sceneObject.Get();
    if (!object) return;
    bool on = IsVisible();
    if (!on) {
        StopPopIn();
        object->Owner().SetActive(false);
    } else if (IsModel()) {
        PopIn(object->Owner());
    } else {
        object->Owner().SetActive(true);
    }
    SetToggleIcon(on);
}

void UI_SceneObject::ToggleFreeTransform() {
    const engine::SceneObject* object = _sceneObject ? &_sceneObject->Owner() : nullptr;
    // The new state has to be worked out before the faces are swapped, because FreeTransformOn
    // reads them. The faces and label change even when no object is bound.
    bool switchOn = !FreeTransformOn();
    SetShown(freeTransformButtonOff, !switchOn);
    SetShown(freeTransformButtonOn, switchOn);
    Colour(freeTransformLabel, switchOn ? labelDisabledColor : labelActiveColor);
    if (!object) return;
    // A pop-out window may lack any of these; the switch moves the parts the object has.
    if (switchOn) {
        // The knob and the grab parts exclude each other, so one side is disabled before the other
        // is enabled.
        Enable<engine::xr::XRKnob>(*object, false);
        Enable<engine::xr::XRGrabInteractable>(*object, true);
        Enable<engine::xr::XRGeneralGrabTransformer>(*object, true);
    } else {
        Enable<engine::xr::XRGrabInteractable>(*object, false);
        Enable<engine::xr::XRGeneralGrabTransformer>(*object, false);
        Enable<engine::xr::XRKnob>(*object, true);
    }
}

void UI_SceneObject::ToggleFullScale() {
    // Only a model has a tabletop scale and a pedestal; a window's row has no such switch.
    if (!IsModel()) return;
    VistriumObject* model = _sceneObject.Get();
    // Read before the faces change, for the same reason as in ToggleFreeTransform.
    bool switchOn = !FullScaleOn();
    SetShown(fullScaleButtonOff, !switchOn);
    SetShown(fullScaleButtonOn, switchOn);
    Colour(fullScaleLabel, switchOn ? labelDisabledColor : labelActiveColor);
    engine::SceneObject& object = model->Owner();
    if (switchOn) {
        // A pop-in under way would grow the model back to its tabletop scale.
        StopPopIn();
        object.transform.localScale = glm::vec3(1.0f);
        if (model->Pedestal) {
            model->Pedestal->SetActive(false);
            model->PedestalIsHidden = true;
        }
        // Placement starts once the model has its full size and the pedestal is out of the way.
        if (pipeline.startPlacement) pipeline.startPlacement(*model);
        // Placing shows the model, hidden or not; the toggle says so.
        if (!IsVisible() && object.ActiveSelf()) {
            if (auto* toggle = ToggleOf(objectVisabilityToggle)) toggle->SetIsOnWithoutNotify(true);
            SetToggleIcon(true);
        }
        return;
    }
    // Placement would otherwise carry the tabletop-sized model on along the ray.
    if (pipeline.endPlacement) pipeline.endPlacement(*model);
    // The model is hidden while its scale and place change, so the jump is not seen; the pop-in
    // below shows it again.
    object.SetActive(false);
    object.transform.localScale = model->ObjectScale;
    if (model->Pedestal) {
        // The model returns to a fixed height above the pedestal's spot: a pedestal at (1.2, 0,
        // -0.5) puts it at (1.2, 0.85, -0.5). Without a pedestal it stays where it is and only
        // shrinks.
        glm::vec3 base = model->Pedestal->transform.Position();
        object.transform.SetPosition({base.x, TABLETOP_HEIGHT, base.z});
        ShowPedestal(*model);
    }
    // A hidden model stays hidden until its toggle shows it.
    if (IsVisible()) PopIn(object, model->ObjectScale);
}

// Passthrough may keep the pedestal inactive, yet PedestalIsHidden is cleared all the same: in
// this class the flag is set only when full size hides the pedestal. An empty passThroughOn counts
// as off.
void UI_SceneObject::ShowPedestal(VistriumObject& model) {
    if (!model.Pedestal) return;
    bool passThroughOn = pipeline.passThroughOn && pipeline.passThroughOn();
    model.Pedestal->SetActive(!passThroughOn);
    model.PedestalIsHidden = false;
}

void UI_SceneObject::ResetObject() {
    VistriumObject* object = _sceneObject.Get();
    if (!object) return;
    if (IsModel() && pipeline.endPlacement) pipeline.endPlacement(*object);
    engine::Transform& transform = object->Owner().transform;
    // A pop-in under way would overwrite the scale put back here.
    bool poppingIn = IsPoppingIn();
    // This has to come before the scale is restored, because stopping a pop-in writes that
    // pop-in's own target scale.
    StopPopIn();
    transform.SetPosition(objectStartingPosition);
    transform.SetRotation(objectStartingRotation);
    transform.localScale = objectStartingScale;
    if (IsModel()) {
        ShowPedestal(*object);
        if (FreeTransformOn()) ToggleFreeTransform();
        // Leaving full size sets the tabletop scale and, with a pedestal, the position above it,
        // over the values just restored; the restored rotation remains. It also starts its own
        // pop-in for a visible model, so the other branch is needed only when full size was off.
        if (FullScaleOn()) {
            ToggleFullScale();
        } else if (poppingIn) {
            // A model still in its waiting time is inactive, so without a new pop-in it would stay
            // hidden although its toggle is on.
            PopIn(object->Owner(), objectStartingScale);
        }
        // Published last, after the switches have had their effect on the pose.
        if (pipeline.publishPose) pipeline.publishPose(*object);
    }
    if (pipeline.resetAnimations) pipeline.resetAnimations(*this);
}

void UI_SceneObject::DeleteObject() {
    VistriumObject* object = _sceneObject.Get();
    engine::World& world = GetWorld();
    if (object) {
        bool isModel = IsModel();
        if (pipeline.endPlacement && isModel) pipeline.endPlacement(*object);
        // The pedestal is an object of its own and does not go with the model, so it is destroyed
        // here and its handle cleared.
        if (object->Pedestal) {
            world.Destroy(*object->Pedestal);
            object->Pedestal = nullptr;
        }
        world.Destroy(object->Owner());
        // The destroy waits for the frame's end, so the pipeline still reads the model's place.
        // A pop-out window is none of the pipeline's models: it only goes.
        if (pipeline.deleteModel && isModel) pipeline.deleteModel(*object);
    }
    // The outliner drops the row before the row is destroyed. This also runs when the bound object
    // is already gone, so such a row can still be removed.
    UI_SceneOutliner::DeleteSceneObject(this);
    world.Destroy(Owner());
}

void UI_SceneObject::ToggleExpand() {
    if (animationGroup) animationGroup->SetActive(!animationGroup->ActiveSelf());
}

void UI_SceneObject::PopIn(engine::SceneObject& objectToShow, std::optional<glm::vec3> target) {
    // The pop-in under way has set the scale to a fraction of its target; that target still holds.
    glm::vec3 scale = target ? *target
                      : popIn.IsRunning() && popInObject.Get() == &objectToShow
                          ? popInTarget
                          : objectToShow.transform.localScale;
    // The target is settled before this call, which clears the running pop-in it may come from.
    // Halfway to a target of 0.5 the object's own scale is 0.25; taking that would leave it at
    // half its size for good.
    StopPopIn();
    if (!IsActiveAndEnabled()) {
        // A row that is not live runs no routine; the object shows at once rather than never.
        objectToShow.transform.localScale = scale;
        objectToShow.SetActive(true);
        return;
    }
    // The object and its target are recorded so that StopPopIn can restore the full scale if the
    // routine is cut short.
    popInObject = &objectToShow;
    popInTarget = scale;
    popIn.Start(*this, DelayObjectVisibility(&objectToShow, scale));
}

// Does nothing when no pop-in runs, so callers need not check. It restores the scale but leaves
// the object shown or hidden as it was.
void UI_SceneObject::StopPopIn() {
    if (!popIn.IsRunning()) return;
    popIn.Stop();
    // An object stopped mid-way keeps its full scale for the next time it shows.
    if (popInObject) popInObject->transform.localScale = popInTarget;
    popInObject = nullptr;
}

engine::Routine<> UI_SceneObject::DelayObjectVisibility(
    engine::Handle<engine::SceneObject> objectToShow, glm::vec3 target) {
    // The object is left untouched during the delay, so an inactive one stays hidden until the
    // growth begins.
    co_await engine::WaitForSeconds{POP_IN_DELAY_SECONDS};
    if (!objectToShow) co_return;
    objectToShow->SetActive(true);
    objectToShow->transform.localScale = glm::vec3(0.0f);
    double elapsed = 0.0;
    while (elapsed < POP_IN_SECONDS) {
        // The scale grows evenly with time: after 0.15 of 0.3 seconds progress is 0.5, and a
        // target of 0.4 gives 0.2.
        float progress = static_cast<float>(std::clamp(elapsed / POP_IN_SECONDS, 0.0, 1.0));
        objectToShow->transform.localScale = target * progress;
        co_await engine::NextFrame{};
        // The object may be destroyed during any wait, so the handle is tested again after each
        // one.
        if (!objectToShow) co_return;
        elapsed += GetWorld().Time().deltaTime;
    }
    // The loop ends once the time is up, without drawing the last step, so the exact target is set
    // here.
    objectToShow->transform.localScale = target;
    popInObject = nullptr;
}

// The switch states come from the same functions the operations use, so the report matches what a
// click would act on. A row without an object reports an empty path.
void UI_SceneObject::DescribeState(nlohmann::json& state) const {
    const VistriumObject* object = _sceneObject.Get();
    state["sceneObject"] = object ? object->Owner().Path() : "";
    state["visible"] = IsVisible();
    state["freeTransform"] = FreeTransformOn();
    state["fullScale"] = FullScaleOn();
    state["poppingIn"] = popIn.IsRunning();
    state["objectStartingPosition"] = {objectStartingPosition.x, objectStartingPosition.y,
                                       objectStartingPosition.z};
    state["objectStartingScale"] = {objectStartingScale.x, objectStartingScale.y,
                                    objectStartingScale.z};
}
