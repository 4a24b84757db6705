#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/ui/Forward.h"

#include <string>

// The holder on one clip row of the animation panel: the row's label and toggle, the overlay
// shown while cycling locks the toggle, and the name of the clip it plays.
class UI_VistriumAnimationTrack : public engine::Component {
public:
    engine::Handle<engine::ui::Text> label;
    // The toggle on the row's own object.
    engine::Handle<engine::ui::Toggle> toggle;
    engine::Handle<engine::SceneObject> disabled;
    std::string animationName;

    // The row's one play of its clip: a new play stops the older one, so an older play's end
    // never turns off a toggle that a newer play has turned on.
    engine::LatestWins play;
};
