/*
 * Turns the corner handle's anchored x into a window size and tidies up when a grab ends. Below
 * the limit Scale only swaps in the placeholder; ResetGrabber later puts the handle back on the
 * limit and its own picture with it.
 */
#include "src/media/ResizableWindow.h"

#include "src/media/PositionConstraint.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

void ResizableWindow::ShowHandle(bool own) const {
    if (handle != nullptr) {
        if (auto* picture = handle->Owner().GetComponent<engine::ui::Image>())
            picture->SetEnabled(own);
    }
    if (dummy != nullptr) dummy->SetEnabled(!own);
}

void ResizableWindow::Scale(float xStart, float yStart) const {
    if (handle == nullptr) return;
    float x = handle->AnchoredPosition().x;
    if (x < HANDLE_LIMIT) {
        ShowHandle(false);
        return;
    }
    ShowHandle(true);
    // The negated comparison also catches NaN, which `xStart <= 0` would let through.
    if (!(xStart > 0.0f) || !std::isfinite(xStart) || !std::isfinite(yStart)) return;
    // From a start size of 1200 by 600, a handle at x 1385 gives a width of 1400 and a height of
    // 700.
    float width = x + WIDTH_MARGIN;
    // The height follows the width in the proportion of the start size.
    float height = std::fabs(yStart * width / xStart);
    if (window != nullptr) window->SetSizeDelta({width, height});
    if (scaler != nullptr) scaler->SetSizeDelta({scaler->SizeDelta().x, height});
}

void ResizableWindow::ResetGrabber() const {
    if (handle == nullptr) return;
    auto* constraint = handle->Owner().GetComponent<PositionConstraint>();
    if (constraint != nullptr) constraint->constraintActive = false;
    if (grab != nullptr) {
        grab->SetParent(&handle->Owner(), engine::SceneObject::KeepWorld::No);
        // A UI object's place comes from its layout; a plain one's from its transform.
        if (auto* rect = grab->GetComponent<engine::ui::RectTransform>()) {
            rect->SetAnchoredPosition({GRAB_LOCAL_POSITION.x, GRAB_LOCAL_POSITION.y});
        }
        grab->transform.localPosition = GRAB_LOCAL_POSITION;
    }
    glm::vec2 position = handle->AnchoredPosition();
    if (position.x < HANDLE_LIMIT) {
        handle->SetAnchoredPosition({HANDLE_LIMIT, position.y});
        ShowHandle(true);
    }
    // The grab object is now the handle's child, so the constraint is active but idle until the
    // next grab reparents it.
    if (constraint != nullptr) constraint->constraintActive = true;
}
