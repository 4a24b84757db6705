#pragma once

#include "engine/core/Event.h"

namespace engine::ui {

using engine::Event;
using engine::ListenerId;
using engine::ListenerKind;

// Whether a change of a widget's value raises its value-changed event.
enum class Notify { Yes, No };

}  // namespace engine::ui
