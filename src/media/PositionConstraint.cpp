/*
 * Moves the owner's rectangle each late update so that it stays at the source's place.
 */
#include "src/media/PositionConstraint.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

void PositionConstraint::LateUpdate() {
    if (!constraintActive || !source) return;
    // At rest the grab object sits under the handle itself and leads nowhere.
    if (source->Parent() == &Owner()) return;
    auto* rect = Owner().GetComponent<engine::ui::RectTransform>();
    engine::SceneObject* parent = Owner().Parent();
    if (rect == nullptr || parent == nullptr) return;
    glm::vec3 local = parent->transform.InverseTransformPoint(source->transform.Position());
    // Adding the difference keeps the anchor's offset: at x 100 in the parent with an anchored x
    // of 20, a source at 130 gives 50.
    glm::vec2 shift = glm::vec2(local) - rect->PositionInParent();
    if (shift != glm::vec2(0.0f)) rect->SetAnchoredPosition(rect->AnchoredPosition() + shift);
}
