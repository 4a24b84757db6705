#include "src/media/UI_ImageViewer.h"

#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"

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
