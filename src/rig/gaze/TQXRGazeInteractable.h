#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// Something that looking at activates: a gaze kept on it for longer than timeTillInteract fires
// onInteract once; it then counts no more gaze until SetActivation(false) re-arms it.
class TQXRGazeInteractable : public engine::Component {
public:
    bool isActivated = false;
    // Shows the dwell progress from 0 to 1; none shows nothing.
    engine::Handle<engine::ui::Image> timerImage;
    float timeTillInteract = 1.0f;
    engine::Event<> onInteract{"TQXRGazeInteractable.onInteract"};

    void SetActivation(bool newActivatedState) { isActivated = newActivatedState; }
    // Shows `fraction` of the dwell on the timer image, when there is one.
    void ShowProgress(float fraction);

    void DescribeState(nlohmann::json& state) const override;
};
