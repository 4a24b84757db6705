#pragma once

#include "engine/core/Component.h"

// Marks a transport destination: its position and forward direction are where the user arrives
// and which way they then face.
class ORVELTransportOutput : public engine::Component {};
