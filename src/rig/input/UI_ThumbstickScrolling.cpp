/*
 * Chooses up to two controllers once in Start, then lets the vertical tilt of their thumbsticks
 * move the scrollbar in each frame's Update while scrolling is allowed.
 */
#include "src/rig/input/UI_ThumbstickScrolling.h"

#include "engine/core/World.h"
#include "engine/ui/Scrollbar.h"
#include "engine/xr/XRRuntime.h"

namespace {

constexpr const char* STICK = "thumbstick";

}  // namespace

void UI_ThumbstickScrolling::Start() {
    engine::xr::XRRuntime* runtime = engine::xr::XRRuntime::Current();
    if (runtime == nullptr) return;
    auto controllers = runtime->DevicesWithCharacteristics(engine::xr::characteristics::CONTROLLER);
    if (!controllers.empty()) targetDevice1 = controllers[0]->Node();
    // With a single controller this stays empty, and ScrollBy returns at once for it.
    if (controllers.size() >= 2) targetDevice2 = controllers[1]->Node();
}

void UI_ThumbstickScrolling::ScrollBy(const std::optional<engine::xr::XRNode>& device,
                                      float delta) {
    engine::xr::XRRuntime* runtime = engine::xr::XRRuntime::Current();
    if (!device || runtime == nullptr || !scrollBar) return;
    const engine::xr::XRInputDevice* found = runtime->Device(*device);
    if (found == nullptr) return;
    auto stick = found->Axis(STICK);
    if (!stick || stick->y == 0.0f) return;
    // With y at 0.5, a scrollSpeed of 1 and a frame of 0.02 s, the value rises by 0.01; a negative
    // y lowers it.
    scrollBar->SetValue(scrollBar->Value() + stick->y * scrollSpeed * delta);
}

void UI_ThumbstickScrolling::Update() {
    if (!canScroll) return;
    const float delta = static_cast<float>(GetWorld().Time().deltaTime);
    ScrollBy(targetDevice1, delta);
    ScrollBy(targetDevice2, delta);
}
