/*
 * Keeps one process-wide, non-owning pointer to the capture backend, null until SetCurrent
 * installs one.
 */
#include "engine/render/ViewCapture.h"

namespace engine::render {
namespace {

ViewCapture* current = nullptr;

}  // namespace

ViewCapture* ViewCapture::Current() {
    return current;
}

void ViewCapture::SetCurrent(ViewCapture* capture) {
    current = capture;
}

}  // namespace engine::render
