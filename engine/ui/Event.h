#pragma once

#include "engine/core/Event.h"

namespace engine::ui {

using engine::Event;
using engine::ListenerKind;
using engine::Subscription;

// Whether a change of a widget's value raises its value-changed event.
enum class Notify { Yes, No };

}  // namespace engine::ui
