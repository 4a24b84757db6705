#pragma once

#include "engine/core/Result.h"
#include "engine/platform/Settings.h"

// The app's own checks of the settings assets it reads, made at start before the settings are
// taken: the first field of the wrong kind, named without its value.
engine::Status CheckAppSettings(const engine::platform::Settings& settings);

// Makes `settings` the headset's settings: the current settings asset source, service labels and
// folders, the https client's trust and loopback mapping, and the stores of its data folder.
// Returns false (logged) when the client could not take them.
bool ApplyAppSettings(engine::platform::Settings settings);
