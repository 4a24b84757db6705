/*
 * Scrolls a content rectangle inside a view rectangle, measuring both in the view's space and
 * turning the content's left and lower edges into a position from 0 to 1 on each axis. Positions,
 * clamping and scrollbar sizes all rest on ContentBounds, and all movement goes through
 * MoveContent. LateUpdate clamps first, so that the scrollbars and listeners it serves next see
 * the corrected place. Without content nothing moves and both positions read 0.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

constexpr float TOLERANCE = 0.001f;

}  // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* view = viewport.Get()) return view;
    return RectTransform::Of(Owner());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* view = ViewRect();
    if (!view) return {};
    Rect rect = view->LocalRect();
    return {rect.Min(), rect.Max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* view = ViewRect();
    RectTransform* moved = content.Get();
    if (!view || !moved) return {};
    glm::mat4 toView =
        view->GetTransform().WorldToLocalMatrix() * moved->GetTransform().LocalToWorldMatrix();
    Rect rect = moved->LocalRect();
    Bounds bounds{glm::vec2(INFINITY), glm::vec2(-INFINITY)};
    // All four corners are needed: when the content is turned against the view, any of them can be
    // the outermost along the view's axes.
    for (glm::vec2 corner : {rect.Min(), rect.Max(), glm::vec2(rect.x, rect.Max().y),
                             glm::vec2(rect.Max().x, rect.y)}) {
        glm::vec2 point(toView * glm::vec4(corner, 0.0f, 1.0f));
        bounds.min = glm::min(bounds.min, point);
        bounds.max = glm::max(bounds.max, point);
    }
    // Content smaller than the view counts as view-sized, grown around its pivot, so that it
    // neither scrolls nor drifts.
    glm::vec2 viewSize = ViewBounds().Size();
    glm::vec2 size = bounds.Size();
    glm::vec2 center = (bounds.min + bounds.max) * 0.5f;
    glm::vec2 pivot = moved->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = viewSize[axis] - size[axis];
        if (excess > 0.0f) {
            // The shift keeps the pivot's point in place. With a view from 0 to 100 and content
            // from 60 to 100 whose pivot is 1, the excess is 60, the centre goes from 80 to 50 and
            // the bounds become 0 to 100: the top edge holds.
            center[axis] -= excess * (pivot[axis] - 0.5f);
            size[axis] = viewSize[axis];
        }
    }
    return {center - size * 0.5f, center + size * 0.5f};
}

float ScrollRect::AxisPosition(int axis) const {
    if (!content) return 0.0f;
    Bounds view = ViewBounds();
    Bounds moved = ContentBounds();
    float hidden = moved.Size()[axis] - view.Size()[axis];
    // Fitting content was grown to the view's size, so `hidden` is about zero and must not be a
    // divisor; the answer is then one end or the other.
    if (hidden <= TOLERANCE) return view.min[axis] > moved.min[axis] + TOLERANCE ? 1.0f : 0.0f;
    return (view.min[axis] - moved.min[axis]) / hidden;
}

glm::vec2 ScrollRect::NormalizedPosition() const {
    return {AxisPosition(0), AxisPosition(1)};
}

void ScrollRect::MoveContent(glm::vec2 delta) {
    RectTransform* view = ViewRect();
    RectTransform* moved = content.Get();
    if (!view || !moved) return;
    // The anchored position lives in the content's parent's space.
    glm::vec4 world = view->GetTransform().LocalToWorldMatrix() * glm::vec4(delta, 0.0f, 0.0f);
    glm::vec2 local(world);
    if (SceneObject* parent = moved->Owner().Parent()) {
        local = glm::vec2(parent->transform.WorldToLocalMatrix() * world);
    }
    moved->SetAnchoredPosition(moved->AnchoredPosition() + local);
}

void ScrollRect::SetAxisPosition(int axis, float value) {
    if (!content) return;
    value = std::clamp(value, 0.0f, 1.0f);
    Bounds view = ViewBounds();
    Bounds moved = ContentBounds();
    float hidden = moved.Size()[axis] - view.Size()[axis];
    if (hidden <= TOLERANCE) return;
    // With a view from 0 to 100 and content 200 long, `hidden` is 100, so a value of 0.25 puts the
    // content's lower edge at -25.
    float targetMin = view.min[axis] - value * hidden;
    glm::vec2 delta(0.0f);
    delta[axis] = targetMin - moved.min[axis];
    if (std::abs(delta[axis]) <= TOLERANCE * 0.01f) return;
    MoveContent(delta);
    UpdateScrollbars();
    Report();
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    // The axes move one after the other, so a change of both can raise the event twice, first with
    // the new x and the old y.
    SetAxisPosition(0, position.x);
    SetAxisPosition(1, position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetAxisPosition(0, value);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetAxisPosition(1, value);
}

void ScrollRect::ClampContent() {
    if (!content) return;
    Bounds view = ViewBounds();
    Bounds moved = ContentBounds();
    glm::vec2 offset(0.0f);
    if (horizontal) {
        float toMin = view.min.x - moved.min.x;
        float toMax = view.max.x - moved.max.x;
        // The bounds are at least as large as the view, so only one side can show a gap. With a
        // view from 0 to 100 and content from 20 to 220, `toMin` is -20 and the content moves left
        // by 20.
        if (toMin < -TOLERANCE) {
            offset.x = toMin;
        } else if (toMax > TOLERANCE) {
            offset.x = toMax;
        }
    }
    if (vertical) {
        float toMin = view.min.y - moved.min.y;
        float toMax = view.max.y - moved.max.y;
        if (toMax > TOLERANCE) {
            offset.y = toMax;
        } else if (toMin < -TOLERANCE) {
            offset.y = toMin;
        }
    }
    if (offset != glm::vec2(0.0f)) MoveContent(offset);
}

void ScrollRect::UpdateScrollbars() {
    if (!content) return;
    // Setting a bar must not scroll the view in return: the listener made in Link ignores values
    // while this flag is up.
    updatingScrollbars = true;
    Bounds view = ViewBounds();
    Bounds moved = ContentBounds();
    glm::vec2 position = NormalizedPosition();
    Scrollbar* bars[2] = {horizontalScrollbar.Get(), verticalScrollbar.Get()};
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = bars[axis];
        if (!bar) continue;
        float contentSize = moved.Size()[axis];
        bar->SetSize(contentSize > 0.0f ? view.Size()[axis] / contentSize : 1.0f);
        bar->SetValueWithoutNotify(position[axis]);
    }
    updatingScrollbars = false;
}

void ScrollRect::Report() {
    glm::vec2 position = NormalizedPosition();
    if (position == lastReported) return;
    // Stored before the event goes out, so that a listener that scrolls again is compared with
    // this position and not an older one.
    lastReported = position;
    onValueChanged.Invoke(position);
}

void ScrollRect::LateUpdate() {
    // Content grows and shrinks as its children change; keep it in range each frame.
    ClampContent();
    UpdateScrollbars();
    Report();
}

void ScrollRect::Link(Handle<Scrollbar>& slot, Subscription& listener, Scrollbar* scrollbar,
                      int axis) {
    // The old subscription goes first, so that a replaced or removed bar stops scrolling this
    // view.
    listener.Reset();
    slot = scrollbar;
    if (!scrollbar) return;
    listener = scrollbar->onValueChanged.Subscribe([this, axis](float value) {
        if (!updatingScrollbars) SetAxisPosition(axis, value);
    });
    UpdateScrollbars();
}

Scrollbar* ScrollRect::HorizontalScrollbar() const {
    return horizontalScrollbar.Get();
}

Scrollbar* ScrollRect::VerticalScrollbar() const {
    return verticalScrollbar.Get();
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar) {
    Link(horizontalScrollbar, horizontalListener, scrollbar, 0);
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar) {
    Link(verticalScrollbar, verticalListener, scrollbar, 1);
}

void ScrollRect::DescribeState(nlohmann::json& state) const {
    glm::vec2 position = NormalizedPosition();
    state["normalizedPosition"] = {position.x, position.y};
    state["horizontal"] = horizontal;
    state["vertical"] = vertical;
}

}  // namespace engine::ui
