#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {

// Keeps the interface's current selection: the object that keys and submit go to (an input
// field being typed into, the last pressed control). Moving the selection sends deselect to the
// old object's selectables and event triggers, then select to the new one's.
class EventSystem : public Component {
public:
    // The first enabled event system, or empty when none is enabled.
    static Handle<EventSystem> Current();

    Handle<SceneObject> CurrentSelected() const { return selected; }
    // Selects `object` (none clears the selection). Selecting the selected object again changes
    // nothing. A selection change asked for by a select or deselect handler is refused and logged.
    void SetSelectedGameObject(SceneObject* object);
    bool AlreadySelecting() const { return selecting; }

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Handle<SceneObject> selected;
    bool selecting = false;
};

}  // namespace engine::ui
