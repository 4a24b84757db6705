/*
 * Sets the link line's lower offset again on every Update from the last child's tag, so it follows
 * changes to the list.
 */
#include "src/hub/widgets/UI_ModuleList.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

void UI_ModuleList::Update() {
    if (Owner().ChildCount() == 0 || !linkLine) return;
    auto* rect = linkLine->GetComponent<engine::ui::RectTransform>();
    if (rect == nullptr) return;
    // The child count check above keeps this index from being -1.
    const engine::SceneObject& last = Owner().Child(Owner().ChildCount() - 1);
    float bottom = last.tag == "Course_SubModule" ? SUB_MODULE_BOTTOM : MODULE_BOTTOM;
    rect->SetOffsetMin({rect->OffsetMin().x, bottom});
}
