#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string>

struct ResizableWindow;

// The pop-out image window: one picture on a world-space canvas, resized by dragging the handle
// at its corner (ResizableWindow). On the details page it only owns CreatePopoutImage.
class UI_ImageViewer : public engine::Component {
public:
    // The start height is the handle's y on the first frame plus this.
    static constexpr float HEIGHT_OFFSET = 45.0f;

    bool isPopoutWindow = false;
    engine::Handle<engine::SceneObject> imageViewerCanvas;
    engine::Handle<engine::SceneObject> scalerCanvas;
    engine::Handle<engine::ui::RawImage> displayImage;
    engine::Handle<engine::ui::RectTransform> imageViewerRectTransform;
    engine::Handle<engine::ui::RectTransform> scalerRectTransform;
    engine::Handle<engine::ui::RectTransform> scaleHandle;
    float scaleHandleXStart = 0.0f;
    float scaleHandleYStart = 0.0f;
    engine::Handle<engine::ui::Image> scaleHandleDummy;
    engine::Handle<engine::SceneObject> scaleGrabable;
    bool currentlyScaling = false;

    // What the details page last asked to pop out, and how often.
    std::string popoutTitle;
    engine::Handle<engine::ui::RawImage> popoutImage;
    int popoutCount = 0;

    // The start and the end of a grab on the handle.
    void ToggleScaling();
    // The end of a grab: the grab object back under the handle, the handle back to the limit.
    void ResetScaleGrabber();
    // One resize step; runs each frame while scaling.
    void ScaleImage();
    // Opens a new pop-out window titled `title` that shows the very texture of `image`; returns
    // at once, the window follows when the panel registry has made it.
    void CreatePopoutImage(const std::string& title, engine::ui::RawImage* image);

protected:
    void Start() override;
    void Update() override;

private:
    ResizableWindow Window() const;
};
