#pragma once

#include "engine/platform/Settings.h"

// Makes `settings` the headset's settings: the current settings asset source, service labels and
// folders, the https client's trust and loopback mapping, and the stores of its data folder.
// Returns false (logged) when the client could not take them.
bool ApplyAppSettings(engine::platform::Settings settings);
