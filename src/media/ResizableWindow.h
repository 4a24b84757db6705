#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <glm/vec3.hpp>

// The resize rule of the pop-out windows: dragging the corner handle right of the limit sets the
// window's width to the handle's x plus a margin and its height in the proportion the window had
// when it opened; left of the limit a placeholder takes the handle's picture and the size stays.
struct ResizableWindow {
    static constexpr float HANDLE_LIMIT = 1280.0f;
    static constexpr float WIDTH_MARGIN = 15.0f;
    static constexpr glm::vec3 GRAB_LOCAL_POSITION{-40.0f, 40.0f, 0.0f};

    engine::ui::RectTransform* window = nullptr;
    engine::ui::RectTransform* scaler = nullptr;
    engine::ui::RectTransform* handle = nullptr;
    engine::ui::Image* dummy = nullptr;
    engine::SceneObject* grab = nullptr;

    // One resize step from the handle's anchored x. A start width that is zero, negative or not
    // a number (never taken) resizes nothing.
    void Scale(float xStart, float yStart) const;
    // The end of a grab: the grab object goes back under the handle and the handle back to the
    // limit when it was left of it.
    void ResetGrabber() const;

private:
    void ShowHandle(bool own) const;
};
