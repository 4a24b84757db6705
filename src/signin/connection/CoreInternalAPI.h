#pragma once

#include "engine/core/Component.h"

// A scene component that installs the core path set when it is created.
class CoreInternalAPI : public engine::Component {
public:
    CoreInternalAPI();
};
