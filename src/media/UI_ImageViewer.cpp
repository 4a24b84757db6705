#include "src/media/UI_ImageViewer.h"

#include "src/media/ResizableWindow.h"
#include "src/media/WindowCamera.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

void UI_ImageViewer::Start() {
    if (!isPopoutWindow) return;
    WindowCamera::UseMainCamera(imageViewerCanvas.Get());
    WindowCamera::UseMainCamera(scalerCanvas.Get());
    if (imageViewerCanvas)
        imageViewerRectTransform = imageViewerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scalerCanvas) scalerRectTransform = scalerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scaleHandle) {
        scaleHandleXStart = scaleHandle->AnchoredPosition().x + ResizableWindow::WIDTH_MARGIN;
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
    if (openPopout) {
        openPopout(title, image);
    } else {
        engine::log::Info("Pop-out image windows are not available yet");
    }
}
