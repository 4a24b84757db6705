#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

// The import dialog (scaled down or original size). The load pipeline only ever hides it.
class UI_VistriumImportModel : public engine::Component {
public:
    engine::Handle<engine::ui::Button> importScaledDown;
    engine::Handle<engine::ui::Button> importOriginal;
};
