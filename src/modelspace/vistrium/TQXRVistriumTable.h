#pragma once

#include "engine/core/Component.h"

// Marks the table object of Vistrium.
class TQXRVistriumTable : public engine::Component {};
