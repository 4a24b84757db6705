#pragma once

#include "engine/core/Component.h"

// Marks the hub's permissions area in a template; it has no fields and no behaviour.
class UI_HubPermissions : public engine::Component {};
