/*
 * Opens pop-out windows for pictures and drives their resizing. CreatePopoutImage records the
 * request, then starts PopOutImage, which waits for the window, registers it, hands over the
 * texture and completes it, in that order. Inside such a window, Start looks up the rectangles and
 * the handle's start position that Window and ScaleImage need later, and Update runs a resize step
 * per frame while currentlyScaling is set.
 */
#include "src/media/UI_ImageViewer.h"

#include "src/hub/panels/UIManager.h"
#include "src/media/PopOutWindow.h"
#include "src/media/ResizableWindow.h"
#include "src/media/WindowCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace {

// The title is taken by value and the picture by handle because the caller has returned by the
// time the window exists; the handle is tested again after the wait.
engine::Task<> PopOutImage(std::string title, engine::Handle<engine::ui::RawImage> imgOld) {
    engine::Handle<engine::SceneObject> window =
        co_await UIManager::instance().LaunchUI(PopOutWindow::IMAGE_TEMPLATE, true);
    if (!window) co_return;
    if (!PopOutWindow::Register(*window, PopOutWindow::Kind::IMAGE, title)) co_return;
    auto* viewer = window->GetComponent<UI_ImageViewer>();
    // Shared, not copied: the window keeps the picture when the page later shows another one.
    if (viewer != nullptr && viewer->displayImage && imgOld)
        viewer->displayImage->texture = imgOld->texture;
    PopOutWindow::Complete(*window, title);
}

}  // namespace

void UI_ImageViewer::Start() {
    if (!isPopoutWindow) return;
    WindowCamera::UseMainCamera(imageViewerCanvas.Get());
    WindowCamera::UseMainCamera(scalerCanvas.Get());
    if (imageViewerCanvas)
        imageViewerRectTransform = imageViewerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scalerCanvas) scalerRectTransform = scalerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scaleHandle) {
        scaleHandleXStart = scaleHandle->AnchoredPosition().x + ResizableWindow::WIDTH_MARGIN;
        // With HEIGHT_OFFSET at 45, a handle at y -300 gives a start height of -255.
        scaleHandleYStart = scaleHandle->AnchoredPosition().y + HEIGHT_OFFSET;
    }
}

void UI_ImageViewer::Update() {
    if (currentlyScaling) ScaleImage();
}

ResizableWindow UI_ImageViewer::Window() const {
    return {imageViewerRectTransform.Get(), scalerRectTransform.Get(), scaleHandle.Get(),
            scaleHandleDummy.Get(), scaleGrabable.Get()};
}

void UI_ImageViewer::ToggleScaling() {
    // One flip serves both ends of a grab, so the calls must come in pairs.
    currentlyScaling = !currentlyScaling;
}

void UI_ImageViewer::ResetScaleGrabber() {
    Window().ResetGrabber();
}

void UI_ImageViewer::ScaleImage() {
    Window().Scale(scaleHandleXStart, scaleHandleYStart);
}

void UI_ImageViewer::CreatePopoutImage(const std::string& title, engine::ui::RawImage* image) {
    popoutTitle = title;
    popoutImage = image;
    ++popoutCount;
    if (!PopOutWindow::Available("image")) return;
    (void)PopOutImage(title, image);
}
