#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

// One icon of the services-used panel; its object's name is the service's name. The icons are
// siblings under one parent, after an object named "Background".
class UI_Service : public engine::Component {
public:
    enum class ServiceOrder : int { top = 0, bottom = 1, current = 2 };

    engine::Handle<engine::ui::Image> serviceIcon;

    // Colours the icon; `top` and `bottom` move it to the front or the end of its siblings,
    // "Background" staying first.
    void SetServiceUtilization(engine::ui::Color c, ServiceOrder order);
};
