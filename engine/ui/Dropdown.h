#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Selectable.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::ui {

// A choice among options, each a text and an image. The face (caption text and image) shows
// the chosen option. A click opens the list: a child "Dropdown List" holding
// "Viewport/Content", whose first child is the (inactive) row template and then one row per
// option, each with a toggle that is on for the chosen option; a "Blocker" under the root canvas
// closes the list when clicked. Choosing a row sets the value and closes the list.
class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    Event<int> onValueChanged;
    Handle<ui::Text> captionText;
    Handle<Image> captionImage;
    // Builds the list object under the dropdown (it is renamed "Dropdown List"); it must hold
    // "Viewport/Content" with the row template as Content's first child. None: a plain list.
    Prefabs::Factory listFactory;
    // Builds one row under the list's content; it carries a Toggle. None: a plain row.
    Prefabs::Factory itemFactory;
    // Where a row shows its option's text and image, as paths below the row.
    std::string itemTextPath = "Item Label";
    std::string itemImagePath = "Item Image";

    Dropdown() = default;
    // The copy's value change has no listeners, and its list is not open.
    Dropdown(const Dropdown& other)
        : Selectable(other),
          captionText(other.captionText),
          captionImage(other.captionImage),
          listFactory(other.listFactory),
          itemFactory(other.itemFactory),
          itemTextPath(other.itemTextPath),
          itemImagePath(other.itemImagePath),
          options(other.options),
          value(other.value) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Dropdown>(*this); }

    const std::vector<OptionData>& Options() const { return options; }
    void SetOptions(std::vector<OptionData> newOptions);
    void AddOptions(const std::vector<OptionData>& more);
    void ClearOptions();

    int Value() const { return value; }
    // Clamped to the options; reports a change. Without options the value stays.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // Shows the chosen option on the face (the caption image is enabled only with an image).
    void RefreshShownValue();

    // Opens the list; nothing when it is open, or the dropdown not interactable or not active.
    void Show();
    // Closes the list at once; its objects are destroyed in the next frame.
    void Hide();
    bool IsExpanded() const { return list && list->ActiveSelf(); }
    SceneObject* List() const { return list.Get(); }

    void OnPointerClick(const EventData& data) override;
    void OnSubmit(const EventData& data) override;
    void OnCancel(const EventData& data) override;
    void DescribeState(nlohmann::json& state) const override;

protected:
    void RepointReferences(const CloneMap& map) override;
    void Start() override { RefreshShownValue(); }
    void OnDisable() override;
    void OnDestroy() override;

private:
    void PutAway();
    Routine<> DestroyDiscarded();
    void Set(int index, Notify notify);
    SceneObject& MakeList();
    SceneObject& MakeRow(SceneObject& content);
    void MakeBlocker();
    void ChooseRow(int index);

    std::vector<OptionData> options;
    int value = 0;
    Handle<SceneObject> list;
    Handle<SceneObject> blocker;
    std::vector<Handle<SceneObject>> discarded;
    RoutineId discardRoutine;
};

}  // namespace engine::ui
