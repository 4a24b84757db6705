#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"
#include "engine/xr/XRNode.h"

#include <optional>

// Moves one scrollbar with the controllers' thumbsticks while scrolling is allowed: the first
// two controllers connected on the first frame (later ones are not used), each adding
// y × scrollSpeed × frame time to the bar's value. A device that has gone reads nothing. It
// reads the devices each frame and holds no subscription.
class UI_ThumbstickScrolling : public engine::Component {
public:
    // The devices are named by the node they were found at.
    std::optional<engine::xr::XRNode> targetDevice1;
    std::optional<engine::xr::XRNode> targetDevice2;
    bool canScroll = false;
    float scrollSpeed = 1.0f;
    engine::Handle<engine::ui::Scrollbar> scrollBar;

    void AllowScrolling() { canScroll = true; }
    void BlockScrolling() { canScroll = false; }

protected:
    void Start() override;
    void Update() override;

private:
    void ScrollBy(const std::optional<engine::xr::XRNode>& device, float delta);
};
