#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The loading panel's holder: the notice shown when a model fails to download or import, and the
// notice shown when the spawn grid is full. No behaviour of its own.
class TQXRVistriumLoading : public engine::Component {
public:
    engine::Handle<engine::ui::Button> importError;
    engine::Handle<engine::ui::Button> maxObjects;
};
