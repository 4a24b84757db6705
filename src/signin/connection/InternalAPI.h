#pragma once

#include "engine/core/Component.h"

// A scene component that installs the alternative path set when it is created.
class InternalAPI : public engine::Component {
public:
    InternalAPI();
};
